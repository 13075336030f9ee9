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
    // One fault, one message: a file read again for a second use (an animator
    // controller shared by four objects) says the same thing again.
    for (auto& e : m_List)
        if (e.file == file && e.place == place && e.message == message) return;
    m_List.push_back({std::string(file), std::string(place), std::move(message)});
}

void ContentErrors::AddFollowOn(std::string_view file, std::string_view place, std::string message) {
    m_FollowOns.push_back({std::string(file), std::string(place), std::move(message)});
}

void ContentErrors::Append(const ContentErrors& o) {
    for (auto& e : o.m_List) Add(e.file, e.place, e.message);
    m_FollowOns.insert(m_FollowOns.end(), o.m_FollowOns.begin(), o.m_FollowOns.end());
}

void ContentErrors::Report() const {
    for (auto& e : m_List) Debug::LogError(e.ToString());
    // Where a reported fault shows: no fault of its own, but a reader of the
    // log learns which scene it spoils.
    for (auto& e : m_FollowOns) Debug::LogWarning(e.ToString());
}

} // namespace pb
