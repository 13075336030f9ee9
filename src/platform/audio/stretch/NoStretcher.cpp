// For builds without a stretching library (PB_TIME_STRETCH=none): clips play
// only as they are, and the book offers no other reading speed.
#include "platform/audio/detail/Stretcher.h"

namespace pb::stretcher {

bool IsAvailable() { return false; }

std::string LibraryName() { return "none"; }

bool Stretch(const float*, int64_t, int, int, double, std::vector<float>&, std::string& error) {
    error = "this build has no time stretcher (configured with PB_TIME_STRETCH=none)";
    return false;
}

} // namespace pb::stretcher
