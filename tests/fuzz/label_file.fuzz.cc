// Arbitrary bytes as a recording's label file for the narration tool, then
// as the word times of a ten-second clip whose text is the labels' own words
// (blanks where a label names none or more than one), so that both the times
// and the word-by-word comparison with the text are exercised.
#include "FuzzTarget.h"
#include "narrate/LabelFile.h"
#include <string>
#include <string_view>
#include <vector>

PB_FUZZ_TARGET(label_file) {
    std::vector<pb::narrate::Label> labels;
    pb::ContentErrors errors;
    if (!pb::narrate::LabelFile::Parse(std::string_view(reinterpret_cast<const char*>(data), size), "fuzz.txt", labels,
                                       errors))
        return;
    std::string text;
    for (const pb::narrate::Label& l : labels) {
        const bool one = !l.text.empty() && l.text.find(' ') == std::string::npos;
        text += (text.empty() ? "" : " ") + (one ? l.text : std::string("w"));
    }
    std::vector<double> times;
    (void)pb::narrate::LabelFile::WordTimes(labels, text, 10.0, "fuzz.txt", times, errors);
}
