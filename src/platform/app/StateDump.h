#pragma once
#include "platform/data/EnumTable.h"
#include <nlohmann/json_fwd.hpp>
#include <functional>
#include <string>

namespace pb {

// The headless player's JSON picture of the running book. The engine writes
// frame, time, scenes and the log; other parts add their own keys.
class StateDump {
public:
    using Provider = std::function<void(nlohmann::json& root)>;
    static void AddProvider(std::string name, Provider p);
    static void RemoveProvider(const std::string& name);
    static nlohmann::json Build();
    static bool WriteFile(const std::string& path, std::string& error);
};

// An enumeration value as a dump shows it: its name, or its number when it has
// none. (Json is a parameter so that this header needs only json's forward
// declaration; the dump's .cpp has the whole of it.)
template <class E, class Json = nlohmann::json> Json EnumValue(E e) {
    const char* n = EnumName(e);
    return n ? Json(n) : Json(static_cast<int>(e));
}

} // namespace pb
