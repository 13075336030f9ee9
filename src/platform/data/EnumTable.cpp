/*
 * Turns the text of an enumerator list into name and value pairs and looks them up in both
 * directions. A content table also keeps its fixed entries apart, so that SetContentEntries can
 * rebuild the full list whenever the content's names change. Lookups are linear and the first
 * match wins.
 */
#include "EnumTable.h"
#include <cctype>
#include <cstdlib>

namespace pb {

// Counts as the language does: "A, B = 5, C" gives 0, 5 and 6. An empty item, as after a trailing
// comma, uses up no number.
EnumTable::EnumTable(const char* list) {
    std::string_view s(list);
    int next = 0;
    while (!s.empty()) {
        size_t comma = s.find(',');
        std::string_view item = s.substr(0, comma);
        s = comma == std::string_view::npos ? std::string_view{} : s.substr(comma + 1);
        auto trim = [](std::string_view v) {
            while (!v.empty() && std::isspace(static_cast<unsigned char>(v.front()))) v.remove_prefix(1);
            while (!v.empty() && std::isspace(static_cast<unsigned char>(v.back()))) v.remove_suffix(1);
            return v;
        };
        size_t eq = item.find('=');
        std::string_view name = trim(item.substr(0, eq));
        if (eq != std::string_view::npos) {
            std::string value(trim(item.substr(eq + 1)));
            // Base 0 also reads hexadecimal such as 0x10. Values must be written as plain numbers,
            // since strtol does not evaluate expressions or other enumerators' names.
            next = static_cast<int>(std::strtol(value.c_str(), nullptr, 0));
        }
        if (!name.empty()) m_Entries.emplace_back(std::string(name), next++);
    }
}

EnumTable::EnumTable(const char* fixedEntries, std::string what, std::string listedIn)
    : EnumTable(fixedEntries) {
    m_Fixed = m_Entries;
    m_What = std::move(what);
    m_ListedIn = std::move(listedIn);
}

// Replaces the earlier content entries instead of adding to them. Content comes first, so it wins
// over a fixed entry with the same name or value.
void EnumTable::SetContentEntries(const std::vector<std::pair<std::string, int>>& entries,
                                  std::vector<std::string> withdrawn) {
    m_Entries = entries;
    m_Entries.insert(m_Entries.end(), m_Fixed.begin(), m_Fixed.end());
    m_Withdrawn = std::move(withdrawn);
}

bool EnumTable::IsWithdrawn(std::string_view name) const {
    for (auto& w : m_Withdrawn)
        if (w == name) return true;
    return false;
}

std::vector<std::string> EnumTable::Names() const {
    std::vector<std::string> n;
    for (auto& e : m_Entries) n.push_back(e.first);
    return n;
}

bool EnumTable::FromName(std::string_view name, int& out) const {
    for (auto& [n, v] : m_Entries)
        if (n == name) {
            out = v;
            return true;
        }
    return false;
}

bool EnumTable::IsValue(int v) const {
    for (auto& e : m_Entries)
        if (e.second == v) return true;
    return false;
}

// The pointer belongs to the entry and ends with the next SetContentEntries.
const char* EnumTable::ToName(int v) const {
    for (auto& e : m_Entries)
        if (e.second == v) return e.first.c_str();
    return nullptr;
}

} // namespace pb
