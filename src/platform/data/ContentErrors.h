#pragma once
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>
#include <vector>

namespace pb {

// The kind of a JSON value as messages name it: "a string", "an array", "null".
std::string JsonTypeName(const nlohmann::json& j);

// Problems found in authored content, each naming the file and the place
// (a JSON pointer, or a line and column for a syntax error).
struct ContentError {
    std::string file;
    std::string place;
    std::string message;
    std::string ToString() const;
};

class ContentErrors {
public:
    void Add(std::string_view file, std::string_view place, std::string message);
    // A problem that only follows from one already reported (a reference to
    // an object whose component had an unknown type): kept apart, so that
    // one fault gives one message, and so that a check can still see that
    // the place could not be read.
    void AddFollowOn(std::string_view file, std::string_view place, std::string message);
    void Append(const ContentErrors& o);
    const std::vector<ContentError>& List() const { return m_List; }
    const std::vector<ContentError>& FollowOns() const { return m_FollowOns; }
    bool IsEmpty() const { return m_List.empty(); }
    size_t Size() const { return m_List.size(); }
    // Writes every problem to the error log, and the follow-ons as warnings.
    void Report() const;

private:
    std::vector<ContentError> m_List;
    std::vector<ContentError> m_FollowOns;
};

} // namespace pb
