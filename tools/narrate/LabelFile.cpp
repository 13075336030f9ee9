#include "LabelFile.h"

#include <locale>
#include <sstream>

namespace pb::narrate {

namespace {

// Label times are written with a decimal point whatever the user's locale.
bool ReadSeconds(std::string_view s, double& out) {
    std::istringstream in{std::string(s)};
    in.imbue(std::locale::classic());
    in >> out;
    if (in.fail()) return false;
    in >> std::ws;
    return in.eof();
}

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

bool LabelFile::Parse(std::string_view text, const std::string& file, std::vector<Label>& out, ContentErrors& errors) {
    out.clear();
    bool ok = true;
    int lineNo = 0;
    size_t at = 0;
    while (at <= text.size()) {
        size_t nl = text.find('\n', at);
        if (nl == std::string_view::npos) nl = text.size();
        std::string_view line = text.substr(at, nl - at);
        at = nl + 1;
        ++lineNo;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.find_first_not_of(" \t") == std::string_view::npos || line.front() == '\\') continue;
        const size_t tab1 = line.find('\t');
        const size_t tab2 = tab1 == std::string_view::npos ? tab1 : line.find('\t', tab1 + 1);
        Label l;
        l.line = lineNo;
        const bool fields = tab1 != std::string_view::npos && ReadSeconds(line.substr(0, tab1), l.start) &&
                            ReadSeconds(line.substr(tab1 + 1, tab2 == std::string_view::npos ? std::string_view::npos
                                                                                             : tab2 - tab1 - 1),
                                        l.end);
        if (!fields) {
            errors.Add(file, Line(lineNo), "expected start<TAB>end<TAB>label, times in seconds");
            ok = false;
            continue;
        }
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

bool LabelFile::WordTimes(const std::vector<Label>& labels, size_t wordCount, double clipSeconds,
                          const std::string& file, std::vector<double>& times, ContentErrors& errors) {
    times.clear();
    bool ok = true;
    if (labels.size() != wordCount) {
        errors.Add(file, "", std::to_string(labels.size()) + " labels for a text of " + std::to_string(wordCount) +
                                 " words; give one label per space-separated word");
        ok = false;
    }
    // The editor writes times to the microsecond; a clip's length is exact.
    constexpr double SLACK = 0.0005;
    for (size_t i = 0; i < labels.size(); ++i) {
        const Label& l = labels[i];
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
    for (const Label& l : labels) times.push_back(l.start);
    return true;
}

} // namespace pb::narrate
