#pragma once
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

} // namespace pb
