#pragma once
// The content checker: every problem the loader would report in any scene of
// a content folder, plus the checks other parts add (the book adds its page
// list, page graph and narration timing checks). One fault gives one message.
//
// It reads a built folder (build/book) or a source folder (content/book):
// in a source folder the files the content build makes (pictures from their
// SVGs, sounds from their recipes, the narration clips, the fonts) are taken
// as made.
//
//   Engine::Get().Init(cfgWithContentRoot);
//   ContentErrors problems = ContentCheck::Run();
#include "platform/data/ContentErrors.h"
#include <functional>
#include <set>
#include <string>

namespace pb {

class ContentCheck {
public:
    using Check = std::function<void(ContentErrors&)>;
    // Adds to the files a source folder's build makes (the narration clips).
    using Planner = std::function<void(std::set<std::string>& files)>;
    static void AddCheck(std::string name, Check c);
    static void AddPlanner(std::string name, Planner p);
    // The engine must be initialised with the folder as its content root.
    static ContentErrors Run();
    // One scene file by name, as the loader sees it.
    static void CheckScene(const std::string& sceneName, ContentErrors& out);
    // The content root holds sources (SVG pictures, sound recipes) rather
    // than what the build made of them.
    static bool IsSourceFolder();
    // The scene names of the content root, sorted.
    static std::vector<std::string> SceneNames();
    // The files scene data may name, as the built book holds them (for a
    // source folder: what its build will make, not its sources), without
    // the scenes and book.json.
    static std::set<std::string> AssetFiles();
};

} // namespace pb
