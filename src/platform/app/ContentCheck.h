#pragma once
#include "platform/data/ContentErrors.h"
#include <functional>
#include <string>

namespace pb {

// The content checker: every problem the loader would report in any scene of
// a content folder, plus the checks other parts add (the book adds its page
// graph and narration timing checks).
class ContentCheck {
public:
    using Check = std::function<void(ContentErrors&)>;
    static void AddCheck(std::string name, Check c);
    // The engine must be initialised with the folder as its content root.
    static ContentErrors Run();
    // One scene file by name, as the loader sees it.
    static void CheckScene(const std::string& sceneName, ContentErrors& out);
};

} // namespace pb
