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
// the element's text, in order, each naming its word (or naming nothing).
class LabelFile {
public:
    // Reads the labels; a line that is not a label is an error naming the
    // file and the line. Blank lines and the editor's frequency lines (which
    // begin with a backslash) are skipped.
    static bool Parse(std::string_view text, const std::string& file, std::vector<Label>& out, ContentErrors& errors);

    // The labels as the word start times of a clip of clipSeconds that says
    // `text`: refused when there is not one label per word, when a label
    // names another word than the text's at its place (case and punctuation
    // aside), when a start time goes back, or when a label passes the end of
    // the clip.
    static bool WordTimes(const std::vector<Label>& labels, std::string_view text, double clipSeconds,
                          const std::string& file, std::vector<double>& times, ContentErrors& errors);

    // Labels as an audio editor's label track: start<TAB>end<TAB>text, to the microsecond.
    static std::string Write(const std::vector<Label>& labels);

    // A word as labels and texts are compared: lower case, letters, digits
    // and apostrophes only.
    static std::string Comparable(std::string_view word);
};

} // namespace pb::narrate
