#pragma once
#include "platform/data/ContentErrors.h"

#include <string>
#include <string_view>
#include <vector>

namespace pb::narrate {

// One label of an audio editor's label track: start<TAB>end<TAB>text, times
// in seconds; a point label has start = end.
struct Label {
    double start = 0;
    double end = 0;
    std::string text;
    int line = 0;
};

// The word timing of a recorded clip: one label per space-separated word of
// the element's text, in order.
class LabelFile {
public:
    // Reads the labels; a line that is not a label is an error naming the
    // file and the line. Blank lines and the editor's frequency lines (which
    // begin with a backslash) are skipped.
    static bool Parse(std::string_view text, const std::string& file, std::vector<Label>& out, ContentErrors& errors);

    // The labels as the word start times of a clip of clipSeconds: refused
    // when there is not one label per word, when a start time goes back, or
    // when a label passes the end of the clip.
    static bool WordTimes(const std::vector<Label>& labels, size_t wordCount, double clipSeconds,
                          const std::string& file, std::vector<double>& times, ContentErrors& errors);
};

} // namespace pb::narrate
