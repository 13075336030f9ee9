// Arbitrary bytes as a recording's label file for the narration tool, then
// as the word times of a ten-second clip.
#include "FuzzTarget.h"
#include "narrate/LabelFile.h"
#include <string_view>
#include <vector>

PB_FUZZ_TARGET(label_file) {
    std::vector<pb::narrate::Label> labels;
    pb::ContentErrors errors;
    if (!pb::narrate::LabelFile::Parse(std::string_view(reinterpret_cast<const char*>(data), size), "fuzz.txt", labels,
                                       errors))
        return;
    std::vector<double> times;
    (void)pb::narrate::LabelFile::WordTimes(labels, labels.size(), 10.0, "fuzz.txt", times, errors);
}
