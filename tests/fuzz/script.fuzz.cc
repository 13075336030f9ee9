// Arbitrary bytes as a headless player's script. Only parsed: running one
// is a run of the whole book, and its limits are the parser's.
#include "FuzzTarget.h"
#include "platform/app/ScriptPlayer.h"
#include <string>

PB_FUZZ_TARGET(script) {
    pb::ScriptPlayer player;
    std::string error;
    (void)player.Parse(std::string(reinterpret_cast<const char*>(data), size), "fuzz.txt", error);
}
