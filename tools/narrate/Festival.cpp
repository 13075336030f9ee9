/*
 * Turns texts into spoken clips by running the festival program on generated Scheme scripts and
 * reading back the waves and text records they leave in a temporary folder. SpeakAll drives this:
 * AsciiText prepares the texts, a first run on PACE_TEXT gives Speed its measure, and a second run
 * shares the texts among parallel processes. For each clip ParseRecord reads what pb_record wrote,
 * TimesFromTokens gives the pieces their start times, and Pauses and AddPauses lengthen the
 * silences. The lines pb_record writes and those ParseRecord accepts must change together.
 */
#include "Festival.h"
#include "BookFiles.h"
#include "NarrationText.h"
#include "platform/audio/detail/AudioDecoder.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <locale>
#include <numeric>
#include <sstream>

// Handed to posix_spawnp, so festival runs with the same environment as this process.
extern char** environ;

namespace pb::narrate {

namespace fs = std::filesystem;

namespace {

// The name has no slash, so posix_spawnp looks for it along PATH.
constexpr const char* PROGRAM = "festival";
constexpr const char* MISSING =
    "festival is not installed: install the Debian package festival (and festvox-us-slt-hts for the book's "
    "voice), or choose \"synthesiser\": \"espeak-ng\" in book.json";

// A page of a picture book that the rate is measured on (short sentences,
// a question, a cry, a line of talk): the voice's pace over it, with the
// pauses the book adds, is what the book's rate asks for.
constexpr const char* PACE_TEXT =
    "The sun is up, and the birds sing in the big tree. \"Good morning!\" says the little fox. She runs down the "
    "hill to the river and jumps in. Splash! The water is very cold. \"Brr!\" she says, and she laughs. Where will "
    "she go next? Over the bridge, past the mill and home for tea.";

// The Scheme that every script begins with: finding a word's start through
// the utterance's relations, the words the voice knows, and the record of a
// text.
constexpr const char* PRELUDE = R"SCM(
(define (pb_word_start w)
  (let ((syl (item.relation.daughter1 w 'SylStructure)))
    (if syl
        (let ((seg (item.relation.daughter1 syl 'SylStructure)))
          (if seg (item.feat seg "segment_start") -1))
        -1)))
(define (pb_in_lex w) (if (lex.lookup_all w) t nil))
(define (pb_ends s suf)
  (let ((n (length s)) (k (length suf)))
    (and (> n (+ k 1)) (string-equal (substring s (- n k) k) suf))))
(define (pb_cut s k) (substring s 0 (- (length s) k)))
;; A word is known when the voice's lexicon has it or the word it is made
;; from: the lexicon leaves out the regular forms its rules say right.
(define (pb_known w)
  (let ((d (downcase w)))
    (or (pb_in_lex d)
        (and (pb_ends d "'s") (pb_in_lex (pb_cut d 2)))
        (and (pb_ends d "s") (pb_in_lex (pb_cut d 1)))
        (and (pb_ends d "es") (pb_in_lex (pb_cut d 2)))
        (and (pb_ends d "ies") (pb_in_lex (string-append (pb_cut d 3) "y")))
        (and (pb_ends d "ed") (or (pb_in_lex (pb_cut d 2)) (pb_in_lex (pb_cut d 1)) (pb_in_lex (pb_cut d 3))))
        (and (pb_ends d "ing") (or (pb_in_lex (pb_cut d 3)) (pb_in_lex (string-append (pb_cut d 3) "e"))
                                   (pb_in_lex (pb_cut d 4))))
        (and (pb_ends d "er") (or (pb_in_lex (pb_cut d 2)) (pb_in_lex (pb_cut d 1))))
        (and (pb_ends d "est") (or (pb_in_lex (pb_cut d 3)) (pb_in_lex (pb_cut d 2)) (pb_in_lex (pb_cut d 4))))
        (and (pb_ends d "ly") (pb_in_lex (pb_cut d 2))))))
(define (pb_guess w)
  (let ((out ""))
    (mapcar
     (lambda (syl)
       (mapcar
        (lambda (ph)
          (set! out (string-append out (if (string-equal out "") "" " ") ph
                                   (if (string-equal (phone_feature ph 'vc) "+") (format nil "%l" (car (cdr syl))) ""))))
        (car syl)))
     (car (cdr (cdr (lex.lookup w)))))
    out))
(define (pb_tokens utt)
  (let ((out nil) (tk (utt.relation.first utt 'Token)))
    (while tk (set! out (cons tk out)) (set! tk (item.next tk)))
    (reverse out)))
(define (pb_punc s) (if (string-equal s "0") "" s))
(define (pb_record utt file)
  (let ((fd (fopen file "w")))
    (mapcar
     (lambda (tk)
       (format fd "token\t%s\t%s\t%s\n" (pb_punc (item.feat tk "prepunctuation")) (item.name tk)
               (pb_punc (item.feat tk "punc")))
       (mapcar
        (lambda (w)
          (if (item.relation w 'Word)
              (let ((known (pb_known (item.name w))))
                (format fd "word\t%s\t%l\t%s\t%s\n" (item.name w) (pb_word_start w) (if known "1" "0")
                        (if known "" (pb_guess (item.name w)))))))
        (item.daughters tk)))
     (pb_tokens utt))
    (mapcar
     (lambda (sg)
       (if (string-equal (item.name sg) "pau")
           (format fd "pau\t%l\t%l\n" (item.feat sg "segment_start") (item.feat sg "end"))))
     (utt.relation.items utt 'Segment))
    (format fd "end\t%l\n" (item.feat (utt.relation.last utt 'Segment) "end"))
    (fclose fd)))
)SCM";

// Makes a Scheme string literal, with a backslash before each quote and backslash so that quotes
// in a book's text cannot end the literal early.
std::string SchemeString(std::string_view s) {
    std::string out = "\"";
    for (char c : s) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

// The voice's name also goes into the script as part of a bare symbol, (voice_NAME), where quoting
// cannot help: a space or bracket in it would change the Scheme.
bool SafeName(const std::string& s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isalnum(c) || c == '_'; });
}

// Writes a number for a script, with up to nine significant digits and a decimal point even where
// the global locale uses a comma.
std::string Number(double v) {
    std::ostringstream o;
    o.imbue(std::locale::classic());
    o.precision(9);
    o << v;
    return o.str();
}

// Runs festival on a script, its output into files beside it. The exit code,
// or -1 when festival could not be started at all.
int Run(const fs::path& script, const fs::path& out, const fs::path& err, int& spawnErrno, pid_t& pid) {
    // This only starts the process: 0 means it is running and `pid` is set, and its exit code
    // comes later from Wait. The two steps are apart so that SpeakAll can have several processes
    // going at once.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // With /dev/null as its input, festival meets the end of input at once instead of reading from
    // this program's terminal.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // `argv` points into this string, so it has to outlive the spawn call.
    const std::string scriptPath = script.string();
    char* argv[] = {const_cast<char*>(PROGRAM), const_cast<char*>("--batch"), const_cast<char*>(scriptPath.c_str()),
                    nullptr};
    // posix_spawnp returns its error number instead of setting errno; SpeakAll needs it to tell a
    // missing program (ENOENT) from other failures.
    spawnErrno = posix_spawnp(&pid, PROGRAM, &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    return spawnErrno == 0 ? 0 : -1;
}

// Waits for one process and gives its exit code, or 128 plus the signal that ended it, so signal
// 11 gives 139. The result is -1 when waitpid itself fails.
int Wait(pid_t pid) {
    int status = 0;
    // A signal arriving meanwhile can interrupt waitpid with EINTR; the process still has to be
    // collected, so the wait starts again.
    while (waitpid(pid, &status, 0) < 0)
        if (errno != EINTR) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
}

// The last lines festival wrote to its error stream, for a message.
std::string Tail(const fs::path& p) {
    std::string text, ignored;
    BookFiles::Read(p, text, ignored);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.pop_back();
    // The cut is by size, the last 400 bytes, so the text may begin in the middle of a line.
    if (text.size() > 400) text = "..." + text.substr(text.size() - 400);
    return text;
}

// The exit code a script's head gives when voice.list lacks the voice asked for. runAll looks for
// it before it treats other non-zero codes as a plain failure.
constexpr int NO_VOICE = 3;

// A temporary folder for the scripts and what festival writes, removed with it.
struct WorkDir {
    fs::path path;
    WorkDir() {
        std::error_code ec;
        // The process id keeps programs running side by side apart, and the counter keeps the
        // folders of one process apart: narrate-festival-4242-1, then narrate-festival-4242-2.
        static int n = 0;
        path = fs::temp_directory_path(ec) / ("narrate-festival-" + std::to_string(::getpid()) + "-" + std::to_string(++n));
        // The system can give an old process id out again, so anything left under this name is
        // cleared first.
        fs::remove_all(path, ec);
        fs::create_directories(path, ec);
    }
    ~WorkDir() {
        // The error_code form is used because an exception leaving a destructor would end the
        // program.
        std::error_code ec;
        fs::remove_all(path, ec);
    }
};

} // namespace

// Asks festival itself through a one-line script that prints its version. A script that cannot be
// written, a failed start or a non-zero exit gives the "not available" text instead of an error.
std::string Festival::Version() {
    WorkDir dir;
    fs::path script = dir.path / "version.scm", out = dir.path / "out.txt", err = dir.path / "err.txt";
    bool changed = false;
    std::string error;
    if (!BookFiles::WriteIfChanged(script, "(format t \"%s\\n\" festival_version)\n", changed, error))
        return "festival (not available)";
    int spawnErrno = 0;
    pid_t pid = 0;
    // Wait is reached only after Run has started the process, so `pid` is a real one by then.
    if (Run(script, out, err, spawnErrno, pid) < 0 || Wait(pid) != 0) return "festival (not available)";
    std::string text;
    BookFiles::Read(out, text, error);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.pop_back();
    return "festival " + text;
}

// Joins the converted pieces with single spaces. No replacement holds a space, so piece n of the
// result stands for piece n of the original, and start times found for one fit the other. On
// false, `out` holds just the part done so far.
bool Festival::AsciiText(std::string_view text, std::string& out, std::string& problem) {
    out.clear();
    const auto pieces = NarrationText::Split(text);
    for (size_t p = 0; p < pieces.size(); ++p) {
        if (p) out += ' ';
        const std::string_view piece = text.substr(pieces[p].byteBegin, pieces[p].byteEnd - pieces[p].byteBegin);
        for (size_t i = 0; i < piece.size();) {
            const auto b = static_cast<unsigned char>(piece[i]);
            if (b < 0x80) {
                out += static_cast<char>(b);
                ++i;
                continue;
            }
            // The first byte of a UTF-8 character tells its length: U+2019 is E2 80 99, and E2
            // lies between E0 and F0, so 3. substr stops at the end of the piece, so a character
            // cut short matches none of the forms below and is reported.
            const size_t len = b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
            const std::string_view c = piece.substr(i, len);
            i += len;
            if (c == "\u2018" || c == "\u2019" || c == "\u201A" || c == "\u2032") out += '\'';
            else if (c == "\u201C" || c == "\u201D" || c == "\u201E" || c == "\u2033") out += '"';
            else if (c == "\u2026") out += "...";
            else if (c == "\u2010" || c == "\u2011" || c == "\u2012" || c == "\u2013" || c == "\u2014" || c == "\u2015" ||
                     c == "\u2212")
                out += '-';
            else {
                problem = "the word \"" + std::string(piece) + "\" (word " + std::to_string(p + 1) +
                          ") has a letter festival cannot read: festival speaks English in plain letters; for another "
                          "language choose \"synthesiser\": \"espeak-ng\"";
                return false;
            }
        }
    }
    return true;
}

// Reads the record line by line; a line of another kind, with the wrong number of fields or
// without a readable number, ends the reading with its line number. On false, `out` keeps what
// came before that line.
bool Festival::ParseRecord(std::string_view text, Record& out, std::string& problem) {
    out = Record{};
    bool ended = false;
    size_t at = 0;
    int lineNo = 0;
    auto number = [](const std::string& s, double& v) {
        std::istringstream in(s);
        in.imbue(std::locale::classic());
        in >> v;
        return !in.fail();
    };
    while (at < text.size()) {
        size_t nl = text.find('\n', at);
        if (nl == std::string_view::npos) nl = text.size();
        const std::string_view line = text.substr(at, nl - at);
        // When the last line has no newline, `nl` is the text's size, so this lands past the end
        // and the loop stops.
        at = nl + 1;
        ++lineNo;
        if (line.empty()) continue;
        std::vector<std::string> f;
        // Empty fields are kept: the line of a known word ends with a tab and no guess, as in
        // "word\tfox\t0.42\t1\t", and must still give five fields.
        for (size_t i = 0;;) {
            const size_t tab = line.find('\t', i);
            f.emplace_back(line.substr(i, tab == std::string_view::npos ? std::string_view::npos : tab - i));
            if (tab == std::string_view::npos) break;
            i = tab + 1;
        }
        Word w;
        double a = 0, b = 0;
        if (f[0] == "token" && f.size() == 4) {
            // "token\t(\tfox\t," gives the name "fox" and the text "(fox,". TimesFromTokens
            // compares the name; the text serves its messages.
            out.tokens.push_back({f[2], f[1] + f[2] + f[3], {}});
        } else if (f[0] == "word" && f.size() == 5 && !out.tokens.empty() && number(f[2], w.start)) {
            // The test above has already read the start into w.start. It also refuses a word line
            // that comes before the first token, which would have no token to join.
            w.name = f[1];
            w.known = f[3] == "1";
            w.guess = f[4];
            out.tokens.back().words.push_back(std::move(w));
        } else if (f[0] == "pau" && f.size() == 3 && number(f[1], a) && number(f[2], b)) {
            out.pauses.emplace_back(a, b);
        } else if (f[0] == "end" && f.size() == 2 && number(f[1], out.end)) {
            ended = true;
        } else {
            problem = "festival's record of the utterance is unreadable at line " + std::to_string(lineNo);
            return false;
        }
    }
    // pb_record writes the end line last, so a record without one comes from a script that stopped
    // part-way.
    if (!ended) problem = "festival's record of the utterance is cut short";
    return ended;
}

// Returns a view into `piece`, not a copy, and Pauses relies on that when it subtracts data
// pointers. Marks inside a word stay, so "don't!" gives "don't"; a dash is not in the list, so a
// lone dash stays too.
std::string_view Festival::Bare(std::string_view piece) {
    // What festival's tokenizer takes off the ends of a word as punctuation.
    constexpr std::string_view PUNCTUATION = "\"'`.,:;!?(){}[]";
    size_t a = 0, b = piece.size();
    while (a < b && PUNCTUATION.find(piece[a]) != std::string_view::npos) ++a;
    while (b > a && PUNCTUATION.find(piece[b - 1]) != std::string_view::npos) --b;
    return piece.substr(a, b - a);
}

// Walks the pieces with `p` and the tokens with `k`, and stops at the first place where they
// differ: a pairing that slipped by one would give the words after it their neighbours' times.
bool Festival::TimesFromTokens(std::string_view text, const std::vector<Token>& tokens, std::vector<float>& times,
                               std::string& problem) {
    const auto pieces = NarrationText::Split(text);
    times.assign(pieces.size(), 0.0f);
    size_t k = 0;
    float last = 0;
    for (size_t p = 0; p < pieces.size(); ++p) {
        const std::string_view piece = text.substr(pieces[p].byteBegin, pieces[p].byteEnd - pieces[p].byteBegin);
        const std::string_view bare = Bare(piece);
        // Punctuation alone (a quote between spaces) is taken into the
        // neighbouring token, or is a token of no name; either way it starts
        // with the word before.
        if (bare.empty()) {
            // The nameless token belongs to this piece, so it is used up here; left alone, it
            // would be compared with the next word.
            if (k < tokens.size() && tokens[k].name.empty() && !piece.empty()) ++k;
            times[p] = last;
            continue;
        }
        // The word itself must be read as it is written; festival keeps the
        // punctuation around it in its own way (it drops a full stop before a
        // quote).
        if (k >= tokens.size() || tokens[k].name != bare) {
            problem = "festival read the text differently from its words: at word " + std::to_string(p + 1) + " \"" +
                      std::string(piece) + "\" it read " +
                      (k < tokens.size() ? "\"" + tokens[k].text + "\"" : std::string("nothing more")) +
                      "; write the word another way (spaces only between words)";
            return false;
        }
        const Token& t = tokens[k++];
        // The start is that of the token's first word with a segment of its own. For "fox - ran",
        // starts of 0.5, -1 and 0.9 give the times 0.5, 0.5 and 0.9. Taking the larger value below
        // keeps the times from going backwards.
        double start = -1;
        for (const Word& w : t.words)
            if (w.start >= 0) {
                start = w.start;
                break;
            }
        // A word with nothing to say (a dash), or said with the word before, starts with it.
        if (start >= 0) last = std::max(last, static_cast<float>(start));
        times[p] = last;
    }
    if (k < tokens.size()) {
        problem = "festival read more than the text's words: \"" + tokens[k].text + "\" after the last word";
        return false;
    }
    return true;
}

namespace {

// Asks for more than a non-empty Bare does: a lone dash gets through Bare but has no letter or
// digit to say.
bool Speakable(std::string_view piece) {
    return std::any_of(piece.begin(), piece.end(), [](unsigned char c) { return std::isalnum(c); });
}

} // namespace

// Goes from one speakable piece to the next and compares festival's pause between them with the
// one the punctuation asks for. The last word gets no entry, as no word follows it; SpeakAll adds
// the clip's tail separately.
std::vector<std::pair<double, double>> Festival::Pauses(std::string_view text, const std::vector<float>& times,
                                                        const Record& record) {
    std::vector<std::pair<double, double>> out;
    const auto pieces = NarrationText::Split(text);
    auto piece = [&](size_t i) { return text.substr(pieces[i].byteBegin, pieces[i].byteEnd - pieces[i].byteBegin); };
    size_t p = 0;
    while (p < pieces.size() && !Speakable(piece(p))) ++p;
    while (p < pieces.size()) {
        size_t q = p + 1;
        while (q < pieces.size() && !Speakable(piece(q))) ++q;
        if (q >= pieces.size() || q >= times.size()) break;
        // What stands between the two words: the end of one, any pieces with
        // nothing to say, the start of the next.
        const std::string_view first = piece(p), next = piece(q), bare = Bare(first);
        // `bare` lies inside `first`, so the pointer difference counts the marks before the word,
        // and the substr keeps what follows it. Between tree. and "Good this collects a full stop,
        // a space and a quote, which makes a sentence's end.
        std::string between(first.substr(static_cast<size_t>(bare.data() - first.data()) + bare.size()));
        for (size_t k = p + 1; k < q; ++k) between += " " + std::string(piece(k));
        between += " " + std::string(next.substr(0, static_cast<size_t>(Bare(next).data() - next.data())));
        // A sentence mark wins where both kinds stand. The hyphen of a word such as well-known is
        // not seen here, as it lies inside the bare word.
        const bool sentence = between.find_first_of(".!?") != std::string::npos;
        const bool clause = between.find_first_of(",;:-") != std::string::npos;
        const double want = sentence ? SENTENCE_PAUSE : clause ? CLAUSE_PAUSE : 0;
        if (want > 0) {
            // Festival's own pause between the two, if it made one.
            const double from = times[p], to = times[q];
            const std::pair<double, double>* pau = nullptr;
            // The end of a word is not recorded, so a pause counts as lying between the two when
            // it falls between their starts. If several do, the last one is used.
            for (const auto& pa : record.pauses)
                if (pa.first >= from - 1e-6 && pa.second <= to + 1e-6) pau = &pa;
            const double have = pau ? pau->second - pau->first : 0;
            // A pause from 1.0 to 1.2 at a sentence's end gives (1.1, 0.5), which brings 0.2 up to
            // 0.7. Without a pause, the full 0.7 goes in at the next word's start.
            if (have < want) out.emplace_back(pau ? (pau->first + pau->second) / 2 : to, want - have);
        }
        p = q;
    }
    return out;
}

// Copies the samples in stretches with zeros between them. `pauses` must be in time order, as each
// stretch begins at the cut before, and the samples must be mono, as seconds times the rate is
// used as an index.
void Festival::AddPauses(const std::vector<std::pair<double, double>>& pauses, int sampleRate,
                         std::vector<float>& samples, std::vector<float>& times) {
    if (pauses.empty()) return;
    std::vector<float> out;
    out.reserve(samples.size() + static_cast<size_t>(sampleRate * (pauses.size() * SENTENCE_PAUSE + 1)));
    size_t from = 0;
    double added = 0;
    // The comparisons below need the times as festival made them, so the moved ones are kept in a
    // copy until the end.
    std::vector<float> moved = times;
    for (const auto& [at, seconds] : pauses) {
        const auto cut = std::min(samples.size(), static_cast<size_t>(std::lround(at * sampleRate)));
        out.insert(out.end(), samples.begin() + static_cast<std::ptrdiff_t>(from),
                   samples.begin() + static_cast<std::ptrdiff_t>(cut));
        const auto silence = static_cast<size_t>(std::lround(seconds * sampleRate));
        out.insert(out.end(), silence, 0.0f);
        from = cut;
        // Counts the silence as rounded to whole samples, so the times move exactly as far as the
        // audio. With 0.5 added at 1.1 and 0.7 at 2.0, a word at 2.0 goes to 2.5 and then to 3.2.
        added += static_cast<double>(silence) / sampleRate;
        // A word starting where the silence goes starts after it.
        for (size_t i = 0; i < times.size(); ++i)
            if (times[i] >= at - 1e-6) moved[i] = static_cast<float>(times[i] + added);
    }
    out.insert(out.end(), samples.begin() + static_cast<std::ptrdiff_t>(from), samples.end());
    samples = std::move(out);
    times = std::move(moved);
}

// Tries speeds on the recorded times alone, without running festival again, and halves the range
// until the pace fits. If the tokens do not match the text, the answer is 1, the voice's own pace.
double Festival::Speed(std::string_view text, const Record& record, int rate) {
    std::vector<float> times;
    std::string problem;
    if (!TimesFromTokens(text, record.tokens, times, problem) || times.empty()) return 1;
    const auto pieces = NarrationText::Split(text);
    int words = 0;
    for (const WordSpan& w : pieces) words += Speakable(text.substr(w.byteBegin, w.byteEnd - w.byteBegin));
    double end = record.end;
    // A pause that runs to the end of the record is left out, and `first` below leaves out any
    // silence before the first word, so the span covers the speaking alone.
    if (!record.pauses.empty() && record.pauses.back().second >= record.end - 1e-6) end = record.pauses.back().first;
    double first = 0;
    for (size_t i = 0; i < pieces.size(); ++i)
        if (Speakable(text.substr(pieces[i].byteBegin, pieces[i].byteEnd - pieces[i].byteBegin))) {
            first = times[i];
            break;
        }
    // Words a minute at a speed: festival's durations shrink as 1/speed,
    // the added silence makes up what its pauses then lack.
    auto pace = [&](double speed) {
        // The pauses are worked out anew for each speed because they shrink with it: at double
        // speed a pause of 0.4 becomes 0.2, and a sentence's end then needs 0.5 added instead of
        // 0.3.
        Record scaled = record;
        for (auto& [a, b] : scaled.pauses) a /= speed, b /= speed;
        std::vector<float> t = times;
        for (float& v : t) v = static_cast<float>(v / speed);
        double span = (end - first) / speed;
        for (const auto& pa : Pauses(text, t, scaled)) span += pa.second;
        return words * 60 / span;
    };
    // Halving works because the pace rises with the speed. Were no pauses needed, 50 words in 20
    // seconds would be 150 a minute, and a rate of 180 would give 1.2. A rate beyond what these
    // bounds reach ends at the nearer bound.
    double lo = 0.25, hi = 2.5;
    for (int i = 0; i < 50; ++i) {
        const double mid = (lo + hi) / 2;
        (pace(mid) < rate ? lo : hi) = mid;
    }
    return (lo + hi) / 2;
}

// False with `error` means that the run as a whole failed. Trouble with a single text goes into
// the problems of its own entry in `out`, which has the same index as the text, and the other
// texts go on.
bool Festival::SpeakAll(const std::vector<std::string>& texts, const VoiceSettings& voice, const Lexicon& lexicon,
                        int jobs, std::vector<Speech>& out, std::string& error) {
    out.assign(texts.size(), Speech{});
    if (!SafeName(voice.voice)) {
        error = "\"" + voice.voice + "\" is not a festival voice name (letters, digits and _ only)";
        return false;
    }
    if (voice.pitch != 50) {
        error = "festival's voices speak at their own pitch: leave \"pitch\" out (or 50), or choose \"synthesiser\": "
                "\"espeak-ng\"";
        return false;
    }
    if (voice.rate < 60 || voice.rate > 300) {
        error = "a rate of " + std::to_string(voice.rate) + " words a minute is out of reach: choose 60 to 300";
        return false;
    }
    std::vector<std::string> ascii(texts.size());
    std::vector<size_t> todo;
    for (size_t i = 0; i < texts.size(); ++i) {
        std::string problem;
        if (!AsciiText(texts[i], ascii[i], problem)) out[i].problems.push_back(problem);
        else todo.push_back(i);
    }
    // With nothing left to speak, festival is not started, so this succeeds even where it is not
    // installed.
    if (todo.empty()) return true;

    // The longest texts first, each to the worker with the least to say.
    jobs = std::max(1, std::min<int>(jobs, static_cast<int>(todo.size())));
    std::sort(todo.begin(), todo.end(), [&](size_t a, size_t b) { return ascii[a].size() > ascii[b].size(); });
    // `jobs` now lies between 1 and the number of texts, so there is a worker to give to and none
    // is left without a text.
    std::vector<std::vector<size_t>> share(static_cast<size_t>(jobs));
    std::vector<size_t> load(static_cast<size_t>(jobs), 0);
    for (size_t i : todo) {
        const size_t w = static_cast<size_t>(std::min_element(load.begin(), load.end()) - load.begin());
        share[w].push_back(i);
        // The 40 stands for a cost per text besides its length. Texts of 200, 120 and 100 bytes on
        // two workers: the first takes 200 (load 240), the second takes 120 (load 160) and then
        // 100 (load 300).
        load[w] += ascii[i].size() + 40;
    }

    WorkDir dir;
    // `head` begins both the pace script and the workers' scripts. Its order matters: the check
    // for the voice, the voice, the book's words, and later the speed.
    std::string head = PRELUDE;
    // The check comes before the voice is called, and prints the voices there are to the error
    // stream, where runAll finds them for its message.
    head += "(if (not (member_string " + SchemeString(voice.voice) + " (voice.list)))\n"
            "    (begin (format stderr \"%l\\n\" (voice.list)) (exit " + std::to_string(NO_VOICE) + ")))\n";
    // Choosing the voice also chooses its lexicon, and lex.add.entry adds to the current one, so
    // this has to come before the book's words.
    head += "(voice_" + voice.voice + ")\n";
    for (const auto& [word, entry] : lexicon.Entries()) {
        // Phonemes are put in lower case first, so that the test for "ah0" finds AH0 as well: AH0
        // B AH1 V becomes "ax0 b ah1 v".
        std::string phones;
        for (const std::string& ph : entry.phonemes) {
            std::string p = ph;
            for (char& c : p) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            // The voice's lexicon writes an unstressed AH as its schwa.
            if (p == "ah0") p = "ax0";
            phones += (phones.empty() ? "" : " ") + p;
        }
        head += "(lex.add.entry (list " + SchemeString(word) + " nil (lex.syllabify.phstress '(" + phones + "))))\n";
    }

    struct Worker {
        fs::path script, out, err;
        pid_t pid = 0;
        int status = 0;
    };
    // Runs the scripts side by side; false with `error` when festival, or the voice, is missing.
    auto runAll = [&](std::vector<Worker>& workers) {
        int spawnErrno = 0;
        for (Worker& wk : workers) {
            if (Run(wk.script, wk.out, wk.err, spawnErrno, wk.pid) < 0) {
                // The processes already started are waited for, because the folder holding their
                // files is removed when SpeakAll returns.
                for (Worker& started : workers)
                    if (started.pid > 0) Wait(started.pid);
                error = spawnErrno == ENOENT ? MISSING : std::string("cannot run festival: ") + std::strerror(spawnErrno);
                return false;
            }
        }
        // All are collected before a status is looked at, so the early returns below leave no
        // process behind.
        for (Worker& wk : workers) wk.status = Wait(wk.pid);
        for (Worker& wk : workers) {
            if (wk.status == NO_VOICE) {
                // The voices come as a Scheme list, so its brackets are taken out for the message.
                std::string have = Tail(wk.err);
                have.erase(std::remove_if(have.begin(), have.end(), [](char c) { return c == '(' || c == ')'; }),
                           have.end());
                error = "festival has no voice \"" + voice.voice + "\" (it has: " + have +
                        "); the book's voice cmu_us_slt_arctic_hts is the Debian package festvox-us-slt-hts";
                return false;
            }
            if (wk.status != 0) {
                error = "festival failed (exit " + std::to_string(wk.status) + "): " + Tail(wk.err);
                return false;
            }
        }
        return true;
    };
    // Writes one script and names its output files after it. An empty script path tells the caller
    // that the writing failed, with the reason in `error`.
    auto worker = [&](const std::string& name, const std::string& script) {
        Worker wk{dir.path / (name + ".scm"), dir.path / (name + ".out"), dir.path / (name + ".err")};
        bool changed = false;
        if (!BookFiles::WriteIfChanged(wk.script, script, changed, error)) wk.script.clear();
        return wk;
    };
    // The Scheme that speaks one text and leaves BASE.wav and BASE.txt for reading back.
    auto speak = [&](const std::string& text, const std::string& base) {
        return "(set! pb_u (SynthText " + SchemeString(text) + "))\n(utt.save.wave pb_u " +
               SchemeString(base + ".wav") + " 'riff)\n(pb_record pb_u " + SchemeString(base + ".txt") + ")\n";
    };

    // First the voice at her own pace over plain prose, for the speed that
    // brings her, with the pauses the book adds, to the book's rate.
    const std::string paceBase = (dir.path / "pace").string();
    // This run uses `head` before the speed is added to it, since Speed needs the voice at her own
    // pace.
    std::vector<Worker> pace = {worker("pace", head + speak(PACE_TEXT, paceBase))};
    if (pace[0].script.empty() || !runAll(pace)) return false;
    std::string paceText, problem;
    Record paceRecord;
    if (!BookFiles::Read(paceBase + ".txt", paceText, problem) || !ParseRecord(paceText, paceRecord, problem)) {
        error = "festival did not speak the text its pace is measured on: " + problem;
        return false;
    }
    const double speed = Speed(PACE_TEXT, paceRecord, voice.rate);
    // HTS voices take the speed itself as the engine's -r, the others a stretch of their
    // durations, its inverse: a speed of 1.25 is a stretch of 0.8. This follows the voice's own
    // call, which decides the Synth_Method tested here.
    head += "(if (string-equal (Parameter.get 'Synth_Method) \"HTS\")\n"
            "    (set! hts_engine_params (append hts_engine_params (list (list \"-r\" " + Number(speed) + "))))\n"
            "    (Parameter.set 'Duration_Stretch " + Number(1 / speed) + "))\n";

    std::vector<Worker> workers;
    for (size_t w = 0; w < share.size(); ++w) {
        std::string script = head;
        // Files are named by the text's index, not by its place in the share, so the loop that
        // reads them needs no record of who spoke what.
        for (size_t i : share[w]) script += speak(ascii[i], (dir.path / ("clip" + std::to_string(i))).string());
        workers.push_back(worker("speak" + std::to_string(w), script));
        if (workers.back().script.empty()) return false;
    }
    if (!runAll(workers)) return false;

    for (size_t i : todo) {
        Speech& sp = out[i];
        const fs::path base = dir.path / ("clip" + std::to_string(i));
        std::string recordText, wave;
        Record record;
        // concat adds to the name itself, giving clip7.txt; the / operator would make clip7 a
        // folder.
        if (!BookFiles::Read(fs::path(base).concat(".txt"), recordText, problem) ||
            !BookFiles::Read(fs::path(base).concat(".wav"), wave, problem) ||
            !ParseRecord(recordText, record, problem)) {
            sp.problems.push_back("festival left no speech for the text: " + problem);
            continue;
        }
        DecodedAudio pcm;
        if (!AudioDecoder::DecodeWav({reinterpret_cast<const uint8_t*>(wave.data()), wave.size()}, pcm, problem) ||
            pcm.channels != 1) {
            sp.problems.push_back("festival's wave is unreadable: " + problem);
            continue;
        }
        // The tokens are matched with the ASCII text that festival was given; its pieces stand one
        // for one for those of the original text.
        if (!TimesFromTokens(ascii[i], record.tokens, sp.clip.wordTimes, problem)) {
            sp.problems.push_back(problem);
            continue;
        }
        // Lists the words that neither the voice nor the book's lexicon knows, with festival's
        // guess; one spoken twice is listed twice.
        for (const Token& t : record.tokens)
            for (const Word& w : t.words)
                if (!w.known && !lexicon.Find(w.name)) sp.unknownWords.emplace_back(w.name, w.guess);
        sp.clip.sampleRate = pcm.sampleRate;
        sp.clip.samples = std::move(pcm.samples);
        // Pauses has finished with the old times before AddPauses changes them. The tail is added
        // afterwards, at the very end of the clip.
        AddPauses(Pauses(ascii[i], sp.clip.wordTimes, record), sp.clip.sampleRate, sp.clip.samples,
                  sp.clip.wordTimes);
        sp.clip.samples.resize(sp.clip.samples.size() +
                                   static_cast<size_t>(std::lround(voice.tailSeconds * sp.clip.sampleRate)),
                               0.0f);
        // Measured after the tail is on, so a time is brought back only if it lies past the
        // finished clip.
        const float end = sp.clip.Length();
        for (float& t : sp.clip.wordTimes) t = std::min(t, end);
    }
    return true;
}

} // namespace pb::narrate
