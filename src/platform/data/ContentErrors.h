#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace pb {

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
    void Append(const ContentErrors& o);
    const std::vector<ContentError>& List() const { return m_List; }
    bool IsEmpty() const { return m_List.empty(); }
    size_t Size() const { return m_List.size(); }
    // Writes every problem to the error log.
    void Report() const;

private:
    std::vector<ContentError> m_List;
};

} // namespace pb
