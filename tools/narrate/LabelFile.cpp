/*
 * Reads and writes label files, lines of start, end and text parted by tabs, and checks a set of
 * labels against the text it belongs to. Parse turns the file into labels that keep their line
 * numbers; WordTimes uses those numbers in its messages and gives one start time per word once its
 * checks pass. Both go on after a mistake, so that one run can report several through
 * ContentErrors. Comparable decides when a label and a word count as the same.
 */
#include "LabelFile.h"
#include "NarrationText.h"

#include <cctype>
#include <cstdio>

#include <locale>
#include <sstream>

namespace pb::narrate {

namespace {

// Label times are written with a decimal point whatever the user's locale.
bool ReadSeconds(std::string_view s, double& out) {
    // The whole field must be a number: spaces after it are passed over, but "1.5 s" is refused
    // because the stream is then not at its end.
    std::istringstream in{std::string(s)};
    in.imbue(std::locale::classic());
    in >> out;
    if (in.fail()) return false;
    in >> std::ws;
    return in.eof();
}

// For messages only: 1.5 becomes "1.500 s".
std::string Seconds(double s) {
    std::ostringstream o;
    o.imbue(std::locale::classic());
    o.setf(std::ios::fixed);
    o.precision(3);
    o << s << " s";
    return o.str();
}

std::string Line(int n) { return "line " + std::to_string(n); }

} // namespace

// Returns false if a line was wrong, but goes on to the last line, and `out` still receives the
// labels that could be read.
bool LabelFile::Parse(std::string_view text, const std::string& file, std::vector<Label>& out, ContentErrors& errors) {
    out.clear();
    bool ok = true;
    int lineNo = 0;
    size_t at = 0;
    // The <= lets an empty text, or one ending in a newline, give one more empty line, which is
    // skipped; `at` then passes the size and the loop ends.
    while (at <= text.size()) {
        size_t nl = text.find('\n', at);
        if (nl == std::string_view::npos) nl = text.size();
        std::string_view line = text.substr(at, nl - at);
        at = nl + 1;
        ++lineNo;
        // Files with CRLF line ends would otherwise keep the '\r' in the label's text.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.find_first_not_of(" \t") == std::string_view::npos || line.front() == '\\') continue;
        const size_t tab1 = line.find('\t');
        const size_t tab2 = tab1 == std::string_view::npos ? tab1 : line.find('\t', tab1 + 1);
        Label l;
        l.line = lineNo;
        // The third field may be missing: "0.5\t0.9" is a label with empty text, which WordTimes
        // accepts for whatever word stands there.
        const bool fields = tab1 != std::string_view::npos && ReadSeconds(line.substr(0, tab1), l.start) &&
                            ReadSeconds(line.substr(tab1 + 1, tab2 == std::string_view::npos ? std::string_view::npos
                                                                                             : tab2 - tab1 - 1),
                                        l.end);
        if (!fields) {
            errors.Add(file, Line(lineNo), "expected start<TAB>end<TAB>label, times in seconds");
            ok = false;
            continue;
        }
        // Equal times pass, so a label may mark a single point.
        if (l.end < l.start) {
            errors.Add(file, Line(lineNo), "the label ends (" + Seconds(l.end) + ") before it starts (" +
                                               Seconds(l.start) + ")");
            ok = false;
            continue;
        }
        if (tab2 != std::string_view::npos) l.text = std::string(line.substr(tab2 + 1));
        out.push_back(std::move(l));
    }
    return ok;
}

// Writes six decimals and a tab after each time, even when the label's text is empty, so that
// Parse finds the fields again. The line numbers are not written.
std::string LabelFile::Write(const std::vector<Label>& labels) {
    std::string out;
    char line[64];
    for (const Label& l : labels) {
        std::snprintf(line, sizeof line, "%.6f\t%.6f\t", l.start, l.end);
        out += line + l.text + "\n";
    }
    return out;
}

// Keeps letters in lower case, digits and inner apostrophes, so "Don't!" and "don't" agree and a
// piece of punctuation alone becomes empty.
std::string LabelFile::Comparable(std::string_view word) {
    std::string out;
    for (size_t i = 0; i < word.size(); ++i) {
        const auto u = static_cast<unsigned char>(word[i]);
        if (std::isalnum(u))
            out += static_cast<char>(std::tolower(u));
        else if (u == '\'')
            out += '\'';
        else if (word.compare(i, 3, "\xE2\x80\x99") == 0) { // a typographic apostrophe
            out += '\'';
            // The loop's own step adds the third byte of the apostrophe.
            i += 2;
        }
    }
    while (!out.empty() && out.front() == '\'') out.erase(out.begin());
    while (!out.empty() && out.back() == '\'') out.pop_back();
    return out;
}

// `times` stays empty unless all the checks pass.
bool LabelFile::WordTimes(const std::vector<Label>& labels, std::string_view text, double clipSeconds,
                          const std::string& file, std::vector<double>& times, ContentErrors& errors) {
    times.clear();
    bool ok = true;
    const std::vector<WordSpan> words = NarrationText::Split(text);
    // A wrong count does not end the check: the comparison below can still show where the two
    // part.
    if (labels.size() != words.size()) {
        errors.Add(file, "",
                   std::to_string(labels.size()) + " labels for a text of " + std::to_string(words.size()) +
                       " words; give one label per space-separated word");
        ok = false;
    }
    // The first label that names another word is where a label is missing,
    // extra or misplaced; the ones after it would only repeat that.
    for (size_t i = 0; i < labels.size() && i < words.size(); ++i) {
        const std::string said = Comparable(labels[i].text);
        const std::string_view word = text.substr(words[i].byteBegin, words[i].byteEnd - words[i].byteBegin);
        if (said.empty() || said == Comparable(word)) continue;
        // For the text "the little red fox" and the labels the, red, fox, the message is about
        // label 2, "red" against "little", and `more` is 1, for "fox" against "red".
        size_t more = 0;
        for (size_t j = i + 1; j < labels.size() && j < words.size(); ++j) {
            const std::string s = Comparable(labels[j].text);
            more +=
                !s.empty() && s != Comparable(text.substr(words[j].byteBegin, words[j].byteEnd - words[j].byteBegin));
        }
        errors.Add(file, Line(labels[i].line),
                   "label " + std::to_string(i + 1) + " says \"" + labels[i].text + "\" where word " +
                       std::to_string(i + 1) + " of the text is \"" + std::string(word) + "\"" +
                       (more ? " (and " + std::to_string(more) + " more labels after it disagree)" : "") +
                       ": the labels follow the text word by word; put this label's word and time right, or "
                       "delete the label file to have the recording aligned again");
        ok = false;
        break;
    }
    // The editor writes times to the microsecond; a clip's length is exact.
    constexpr double SLACK = 0.0005;
    for (size_t i = 0; i < labels.size(); ++i) {
        const Label& l = labels[i];
        // Only the starts must keep their order; two labels may overlap or start together.
        if (i > 0 && l.start < labels[i - 1].start) {
            errors.Add(file, Line(l.line), "label " + std::to_string(i + 1) + " starts at " + Seconds(l.start) +
                                               ", before label " + std::to_string(i) + " (" +
                                               Seconds(labels[i - 1].start) + ")");
            ok = false;
        }
        if (l.end > clipSeconds + SLACK) {
            errors.Add(file, Line(l.line), "label " + std::to_string(i + 1) + " reaches " + Seconds(l.end) +
                                               ", past the end of the clip (" + Seconds(clipSeconds) + ")");
            ok = false;
        }
    }
    if (!ok) return false;
    // The counts are known to be equal here, so this gives exactly one time per word.
    for (const Label& l : labels) times.push_back(l.start);
    return true;
}

} // namespace pb::narrate
