// Arbitrary bytes as the settings file the book keeps between runs. What is
// read must write back as text that reads the same, without a problem.
#include "FuzzTarget.h"
#include "book/SavedReading.h"
#include "platform/data/ContentErrors.h"
#include <cstdio>
#include <cstdlib>
#include <string_view>

PB_FUZZ_TARGET(settings) {
    pb::ContentErrors problems;
    const pb::SavedReading r =
        pb::SavedReading::FromText(std::string_view(reinterpret_cast<const char*>(data), size), "settings.json", problems);
    const std::string text = r.ToText();
    pb::ContentErrors again;
    if (!(pb::SavedReading::FromText(text, "settings.json", again) == r) || !again.IsEmpty()) {
        std::fprintf(stderr, "the settings do not read back as written:\n%s\n", text.c_str());
        std::abort();
    }
}
