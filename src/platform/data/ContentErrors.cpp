#include "ContentErrors.h"
#include "platform/core/Debug.h"

namespace pb {

std::string ContentError::ToString() const {
    std::string s = file;
    if (!place.empty()) s += ": " + place;
    s += ": " + message;
    return s;
}

void ContentErrors::Add(std::string_view file, std::string_view place, std::string message) {
    m_List.push_back({std::string(file), std::string(place), std::move(message)});
}

void ContentErrors::Append(const ContentErrors& o) { m_List.insert(m_List.end(), o.m_List.begin(), o.m_List.end()); }

void ContentErrors::Report() const {
    for (auto& e : m_List) Debug::LogError(e.ToString());
}

} // namespace pb
