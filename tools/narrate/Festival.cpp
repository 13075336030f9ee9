#include "Festival.h"
#include "BookFiles.h"
#include "NarrationText.h"
#include "platform/audio/AudioDecoder.h"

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

extern char** environ;

namespace pb::narrate {

namespace fs = std::filesystem;

namespace {

constexpr const char* PROGRAM = "festival";
constexpr const char* MISSING =
    "festival is not installed: install the Debian package festival (and festvox-us-slt-hts for the book's "
    "voice), or choose \"synthesiser\": \"espeak-ng\" in book.json";

// A short stretch of plain prose that the rate is measured on: the voice's
// own pace over it sets how much the voice is slowed or hurried.
constexpr const char* PACE_TEXT =
    "Once upon a time there was a little girl who lived in a house at the edge of a big wood. Every morning she "
    "walked to the river with her dog, and every evening they came home for tea. One day the dog ran off after a "
    "rabbit, and she had to follow him into the trees.";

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
    (format fd "end\t%l\n" (item.feat (utt.relation.last utt 'Segment) "end"))
    (fclose fd)))
(define (pb_speech_seconds utt)
  (let ((from nil) (to 0))
    (mapcar
     (lambda (s)
       (if (not (string-equal (item.name s) "pau"))
           (begin (if (not from) (set! from (item.feat s "segment_start")))
                  (set! to (item.feat s "end")))))
     (utt.relation.items utt 'Segment))
    (- to (if from from 0))))
)SCM";

std::string SchemeString(std::string_view s) {
    std::string out = "\"";
    for (char c : s) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

bool SafeName(const std::string& s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isalnum(c) || c == '_'; });
}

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
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const std::string scriptPath = script.string();
    char* argv[] = {const_cast<char*>(PROGRAM), const_cast<char*>("--batch"), const_cast<char*>(scriptPath.c_str()),
                    nullptr};
    spawnErrno = posix_spawnp(&pid, PROGRAM, &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    return spawnErrno == 0 ? 0 : -1;
}

int Wait(pid_t pid) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0)
        if (errno != EINTR) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
}

// The last lines festival wrote to its error stream, for a message.
std::string Tail(const fs::path& p) {
    std::string text, ignored;
    BookFiles::Read(p, text, ignored);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.pop_back();
    if (text.size() > 400) text = "..." + text.substr(text.size() - 400);
    return text;
}

constexpr int NO_VOICE = 3;

// A temporary folder for the scripts and what festival writes, removed with it.
struct WorkDir {
    fs::path path;
    WorkDir() {
        std::error_code ec;
        static int n = 0;
        path = fs::temp_directory_path(ec) / ("narrate-festival-" + std::to_string(::getpid()) + "-" + std::to_string(++n));
        fs::remove_all(path, ec);
        fs::create_directories(path, ec);
    }
    ~WorkDir() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
};

} // namespace

std::string Festival::Version() {
    WorkDir dir;
    fs::path script = dir.path / "version.scm", out = dir.path / "out.txt", err = dir.path / "err.txt";
    bool changed = false;
    std::string error;
    if (!BookFiles::WriteIfChanged(script, "(format t \"%s\\n\" festival_version)\n", changed, error))
        return "festival (not available)";
    int spawnErrno = 0;
    pid_t pid = 0;
    if (Run(script, out, err, spawnErrno, pid) < 0 || Wait(pid) != 0) return "festival (not available)";
    std::string text;
    BookFiles::Read(out, text, error);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.pop_back();
    return "festival " + text;
}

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

bool Festival::ParseRecord(std::string_view text, std::vector<Token>& tokens, std::string& problem) {
    tokens.clear();
    bool ended = false;
    size_t at = 0;
    int lineNo = 0;
    while (at < text.size()) {
        size_t nl = text.find('\n', at);
        if (nl == std::string_view::npos) nl = text.size();
        const std::string_view line = text.substr(at, nl - at);
        at = nl + 1;
        ++lineNo;
        if (line.empty()) continue;
        std::vector<std::string> f;
        for (size_t i = 0;;) {
            const size_t tab = line.find('\t', i);
            f.emplace_back(line.substr(i, tab == std::string_view::npos ? std::string_view::npos : tab - i));
            if (tab == std::string_view::npos) break;
            i = tab + 1;
        }
        auto number = [](const std::string& s, double& v) {
            std::istringstream in(s);
            in.imbue(std::locale::classic());
            in >> v;
            return !in.fail();
        };
        if (f[0] == "token" && f.size() == 4) {
            tokens.push_back({f[2], f[1] + f[2] + f[3], {}});
        } else if (f[0] == "word" && f.size() == 5 && !tokens.empty()) {
            Word w;
            w.name = f[1];
            if (!number(f[2], w.start)) break;
            w.known = f[3] == "1";
            w.guess = f[4];
            tokens.back().words.push_back(std::move(w));
        } else if (f[0] == "end" && f.size() == 2) {
            ended = true;
        } else {
            problem = "festival's record of the utterance is unreadable at line " + std::to_string(lineNo);
            return false;
        }
    }
    if (!ended) problem = "festival's record of the utterance is cut short";
    return ended;
}

std::string_view Festival::Bare(std::string_view piece) {
    // What festival's tokenizer takes off the ends of a word as punctuation.
    constexpr std::string_view PUNCTUATION = "\"'`.,:;!?(){}[]";
    size_t a = 0, b = piece.size();
    while (a < b && PUNCTUATION.find(piece[a]) != std::string_view::npos) ++a;
    while (b > a && PUNCTUATION.find(piece[b - 1]) != std::string_view::npos) --b;
    return piece.substr(a, b - a);
}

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
    if (todo.empty()) return true;

    // The longest texts first, each to the worker with the least to say.
    jobs = std::max(1, std::min<int>(jobs, static_cast<int>(todo.size())));
    std::sort(todo.begin(), todo.end(), [&](size_t a, size_t b) { return ascii[a].size() > ascii[b].size(); });
    std::vector<std::vector<size_t>> share(static_cast<size_t>(jobs));
    std::vector<size_t> load(static_cast<size_t>(jobs), 0);
    for (size_t i : todo) {
        const size_t w = static_cast<size_t>(std::min_element(load.begin(), load.end()) - load.begin());
        share[w].push_back(i);
        load[w] += ascii[i].size() + 40;
    }

    WorkDir dir;
    std::string head = PRELUDE;
    head += "(if (not (member_string " + SchemeString(voice.voice) + " (voice.list)))\n"
            "    (begin (format stderr \"%l\\n\" (voice.list)) (exit " + std::to_string(NO_VOICE) + ")))\n";
    head += "(voice_" + voice.voice + ")\n";
    for (const auto& [word, entry] : lexicon.Entries()) {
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
    // The voice's own pace over plain prose, then the stretch that brings it to the book's.
    head += "(set! pb_pace (SynthText " + SchemeString(PACE_TEXT) + "))\n";
    head += "(set! pb_speed (/ " + Number(voice.rate) + " (/ (* " +
            std::to_string(NarrationText::WordCount(PACE_TEXT)) + " 60) (pb_speech_seconds pb_pace))))\n";
    head += "(if (string-equal (Parameter.get 'Synth_Method) \"HTS\")\n"
            "    (set! hts_engine_params (append hts_engine_params (list (list \"-r\" pb_speed))))\n"
            "    (Parameter.set 'Duration_Stretch (/ 1 pb_speed)))\n";

    struct Worker {
        fs::path script, out, err;
        pid_t pid = 0;
        int status = 0;
    };
    std::vector<Worker> workers(static_cast<size_t>(jobs));
    for (size_t w = 0; w < workers.size(); ++w) {
        Worker& wk = workers[w];
        wk.script = dir.path / ("speak" + std::to_string(w) + ".scm");
        wk.out = dir.path / ("speak" + std::to_string(w) + ".out");
        wk.err = dir.path / ("speak" + std::to_string(w) + ".err");
        std::string s = head;
        for (size_t i : share[w]) {
            const std::string base = (dir.path / ("clip" + std::to_string(i))).string();
            s += "(set! pb_u (SynthText " + SchemeString(ascii[i]) + "))\n";
            s += "(utt.save.wave pb_u " + SchemeString(base + ".wav") + " 'riff)\n";
            s += "(pb_record pb_u " + SchemeString(base + ".txt") + ")\n";
        }
        bool changed = false;
        if (!BookFiles::WriteIfChanged(wk.script, s, changed, error)) return false;
    }
    int spawnErrno = 0;
    for (Worker& wk : workers) {
        if (Run(wk.script, wk.out, wk.err, spawnErrno, wk.pid) < 0) {
            for (Worker& started : workers)
                if (started.pid > 0) Wait(started.pid);
            error = spawnErrno == ENOENT ? MISSING : std::string("cannot run festival: ") + std::strerror(spawnErrno);
            return false;
        }
    }
    for (Worker& wk : workers) wk.status = Wait(wk.pid);
    for (Worker& wk : workers) {
        if (wk.status == NO_VOICE) {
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

    for (size_t i : todo) {
        Speech& sp = out[i];
        const fs::path base = dir.path / ("clip" + std::to_string(i));
        std::string record, wave, problem;
        std::vector<Token> tokens;
        if (!BookFiles::Read(fs::path(base).concat(".txt"), record, problem) ||
            !BookFiles::Read(fs::path(base).concat(".wav"), wave, problem) || !ParseRecord(record, tokens, problem)) {
            sp.problems.push_back("festival left no speech for the text: " + problem);
            continue;
        }
        DecodedAudio pcm;
        if (!AudioDecoder::DecodeWav({reinterpret_cast<const uint8_t*>(wave.data()), wave.size()}, pcm, problem) ||
            pcm.channels != 1) {
            sp.problems.push_back("festival's wave is unreadable: " + problem);
            continue;
        }
        if (!TimesFromTokens(ascii[i], tokens, sp.clip.wordTimes, problem)) {
            sp.problems.push_back(problem);
            continue;
        }
        for (const Token& t : tokens)
            for (const Word& w : t.words)
                if (!w.known && !lexicon.Find(w.name)) sp.unknownWords.emplace_back(w.name, w.guess);
        sp.clip.sampleRate = pcm.sampleRate;
        sp.clip.samples = std::move(pcm.samples);
        sp.clip.samples.resize(sp.clip.samples.size() +
                                   static_cast<size_t>(std::lround(voice.tailSeconds * sp.clip.sampleRate)),
                               0.0f);
        const float end = sp.clip.Length();
        for (float& t : sp.clip.wordTimes) t = std::min(t, end);
    }
    return true;
}

} // namespace pb::narrate
