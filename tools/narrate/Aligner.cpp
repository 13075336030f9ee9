#include "Aligner.h"
#include "NarrationText.h"

#include <ckd_alloc.h>
#include <fsg_model.h>
#include <pocketsphinx.h>
#include <samplerate.h>
#include <sndfile.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>

namespace pb::narrate {

namespace {

constexpr const char* MODEL = "/usr/share/pocketsphinx/model/en-us";
constexpr int RATE = 16000;
constexpr double FRAME = 0.01; // the recogniser's frames are 10 ms apart

// The recording as the recogniser hears it: mono, 16 kHz, 16-bit.
std::vector<int16_t> ForRecogniser(const DecodedAudio& pcm, std::string& error) {
    std::vector<float> out;
    if (!Aligner::Mono(pcm, RATE, out, error)) return {};
    std::vector<int16_t> s16(out.size());
    for (size_t i = 0; i < out.size(); ++i)
        s16[i] = static_cast<int16_t>(std::lround(std::clamp(out[i], -1.0f, 1.0f) * 32767.0f));
    return s16;
}

struct Decoder {
    cmd_ln_t* config = nullptr;
    ps_decoder_t* ps = nullptr;
    ~Decoder() {
        if (ps) ps_free(ps);
        if (config) cmd_ln_free_r(config);
    }
};

// A word's phonemes from the recogniser's dictionary or the book's lexicon
// (stress dropped); empty when neither has it.
std::string Pronunciation(ps_decoder_t* ps, const std::string& word, const Lexicon& lexicon) {
    if (char* known = ps_lookup_word(ps, word.c_str())) {
        std::string out = known; // memory of the caller's
        ckd_free(known);
        return out;
    }
    const Lexicon::Entry* e = lexicon.Find(word);
    if (!e || e->word != word) return {};
    std::string phones;
    for (std::string ph : e->phonemes) {
        if (ph.back() >= '0' && ph.back() <= '2') ph.pop_back();
        phones += (phones.empty() ? "" : " ") + ph;
    }
    return phones;
}

// The ending of a plural, a third person or a possessive, as the word's
// last sound asks: "Pickle's" is pickle + Z, "hats" hat + S, "horses" + AH Z.
std::string SEnding(const std::string& phones) {
    const std::string last = phones.substr(phones.rfind(' ') == std::string::npos ? 0 : phones.rfind(' ') + 1);
    if (last == "S" || last == "Z" || last == "SH" || last == "ZH" || last == "CH" || last == "JH") return " AH Z";
    if (last == "P" || last == "T" || last == "K" || last == "F" || last == "TH") return " S";
    return " Z";
}

// A word neither dictionary lists, said as a regular form of one that is
// listed: the recogniser's dictionary has most words but not every
// inflection ("stomps") or possessive ("Pickle's").
std::string Derived(ps_decoder_t* ps, const std::string& w, const Lexicon& lexicon) {
    auto ends = [&](const char* suffix) {
        const size_t n = std::char_traits<char>::length(suffix);
        return w.size() > n + 1 && w.compare(w.size() - n, n, suffix) == 0;
    };
    auto base = [&](size_t cut, const char* add = "") { return Pronunciation(ps, w.substr(0, w.size() - cut) + add, lexicon); };
    std::string b;
    if (ends("'s") && !(b = base(2)).empty()) return b + SEnding(b);
    if (ends("ies") && !(b = base(3, "y")).empty()) return b + " Z";
    if (ends("es") && !(b = base(2)).empty()) return b + SEnding(b);
    if (ends("s") && !(b = base(1)).empty()) return b + SEnding(b);
    if (ends("ed") && (!(b = base(2)).empty() || !(b = base(1)).empty())) {
        const std::string last = b.substr(b.rfind(' ') == std::string::npos ? 0 : b.rfind(' ') + 1);
        if (last == "T" || last == "D") return b + " AH D";
        const bool voiceless = last == "P" || last == "K" || last == "F" || last == "TH" || last == "S" ||
                               last == "SH" || last == "CH";
        return b + (voiceless ? " T" : " D");
    }
    if (ends("ing") && (!(b = base(3)).empty() || !(b = base(3, "e")).empty() || !(b = base(4)).empty()))
        return b + " IH NG";
    if (ends("est") && (!(b = base(3)).empty() || !(b = base(4)).empty() || !(b = base(2)).empty()))
        return b + " AH S T";
    if (ends("er") && (!(b = base(2)).empty() || !(b = base(1)).empty() || !(b = base(3)).empty())) return b + " ER";
    if (ends("ly") && !(b = base(2)).empty()) return b + " L IY";
    return {};
}

// Numbers as they are read aloud. Each function gives the readings of its
// number, word by word; "and" after a hundred or a thousand is said by some
// readers and not by others, so both are allowed.
using Reading = std::vector<std::string>;
using ReadingSet = std::vector<Reading>;

const char* const ONES[] = {"zero",     "one",     "two",     "three",     "four",     "five",    "six",
                            "seven",    "eight",   "nine",    "ten",       "eleven",   "twelve",  "thirteen",
                            "fourteen", "fifteen", "sixteen", "seventeen", "eighteen", "nineteen"};
const char* const TENS[] = {"", "", "twenty", "thirty", "forty", "fifty", "sixty", "seventy", "eighty", "ninety"};

Reading Under100(int n) {
    if (n < 20) return {ONES[n]};
    Reading r{TENS[n / 10]};
    if (n % 10) r.push_back(ONES[n % 10]);
    return r;
}

ReadingSet Join(const ReadingSet& a, const ReadingSet& b) {
    ReadingSet out;
    for (const Reading& x : a)
        for (const Reading& y : b) {
            Reading r = x;
            r.insert(r.end(), y.begin(), y.end());
            out.push_back(std::move(r));
        }
    return out;
}

// 0 < n < 1000, after a larger part when `after` (where "and" may come).
ReadingSet Under1000(int n, bool after) {
    const int h = n / 100, rest = n % 100;
    if (!h) {
        if (!after || rest == 0) return {Under100(rest)};
        Reading with{"and"};
        const Reading r = Under100(rest);
        with.insert(with.end(), r.begin(), r.end());
        return {r, with};
    }
    ReadingSet out{{ONES[h], "hundred"}};
    if (h == 1) out.push_back({"a", "hundred"});
    if (rest) out = Join(out, Under1000(rest, true));
    return out;
}

ReadingSet Cardinal(long long n) {
    if (n == 0) return {{"zero"}};
    ReadingSet out{{}};
    bool after = false;
    for (const auto& [unit, name] : {std::pair<long long, const char*>{1000000, "million"}, {1000, "thousand"}}) {
        if (n >= unit) {
            ReadingSet part = Under1000(static_cast<int>(n / unit), after);
            for (Reading& r : part) r.push_back(name);
            out = Join(out, part);
            n %= unit;
            after = true;
        }
    }
    if (n) out = Join(out, Under1000(static_cast<int>(n), after));
    return out;
}

// A year as it is said: 1990 nineteen ninety, 1905 nineteen oh five, 1900
// nineteen hundred, 2021 twenty twenty-one.
ReadingSet Year(int n) {
    const int hi = n / 100, lo = n % 100;
    if (hi < 11 || hi > 20 || (hi == 20 && lo < 10)) return {};
    Reading r = Under100(hi);
    if (lo == 0)
        r.push_back("hundred");
    else if (lo < 10)
        r.insert(r.end(), {"oh", ONES[lo]});
    else {
        const Reading l = Under100(lo);
        r.insert(r.end(), l.begin(), l.end());
    }
    return {r};
}

std::string OrdinalOf(const std::string& w) {
    static const std::map<std::string, std::string> special = {
        {"one", "first"},    {"two", "second"}, {"three", "third"},   {"five", "fifth"},
        {"eight", "eighth"}, {"nine", "ninth"}, {"twelve", "twelfth"}};
    if (auto it = special.find(w); it != special.end()) return it->second;
    if (w.back() == 'y') return w.substr(0, w.size() - 1) + "ieth";
    return w + "th";
}

// The readings of a run of digits with its separators ("1,000", "3.5") and
// an ordinal ending ("22nd"); none when it is not a number as written.
ReadingSet NumberReadings(const std::string& digits, const std::string& ending) {
    std::string whole, fraction;
    bool point = false;
    for (size_t i = 0; i < digits.size(); ++i) {
        const char c = digits[i];
        if (c == ',' && !point) continue; // "1,000"
        if (c == '.' && !point) {
            point = true;
            continue;
        }
        (point ? fraction : whole) += c;
    }
    if (whole.empty() || whole.size() > 9) {
        // Too long to be read as one number: digit by digit.
        Reading r;
        for (char c : whole + fraction)
            if (c != '.' && c != ',') r.push_back(ONES[c - '0']);
        return r.empty() ? ReadingSet{} : ReadingSet{r};
    }
    const long long n = std::stoll(whole);
    ReadingSet out = Cardinal(n);
    if (whole.size() == 4 && !point && ending.empty()) {
        const ReadingSet y = Year(static_cast<int>(n));
        out.insert(out.begin(), y.begin(), y.end());
    }
    if (!fraction.empty()) {
        Reading tail{"point"};
        for (char c : fraction) tail.push_back(ONES[c - '0']);
        out = Join(out, {tail});
    }
    if (!ending.empty()) {
        if (point) return {};
        for (Reading& r : out) r.back() = OrdinalOf(r.back());
    }
    return out;
}

// A word's cost a frame against the passage's typical word as a confidence.
// How well a voice fits the model varies from voice to voice (a formant
// synthesiser's words cost twice a diphone voice's), so a word is judged
// against the other words of its own recording: measured over the book's
// passages said by four voices, a word costing 25 more than the passage's
// median is a word the recording does not say (81 % of words changed in the
// text) far more often than a word said right (1.7 %; 1.3 % once words
// under 80 ms are left unjudged).
constexpr double DOUBTFUL_ABOVE_MEDIAN = 25.0;
constexpr double COST_SPREAD = 5.0;
constexpr double SHORTEST_JUDGED = 0.08; // seconds

double Confidence(double cost, double median) {
    return 1.0 / (1.0 + std::exp((cost - median - DOUBTFUL_ABOVE_MEDIAN) / COST_SPREAD));
}
} // namespace

std::vector<std::vector<std::string>> Aligner::Readings(std::string_view piece) {
    // The piece as runs of letters (with apostrophes) and runs of digits;
    // every other character divides words ("Ding-a-ling!": ding a ling).
    ReadingSet out{{}};
    std::string cur;
    bool digits = false;
    auto flush = [&] {
        if (digits) {
            while (!cur.empty() && (cur.back() == '.' || cur.back() == ',')) cur.pop_back();
            // An ordinal's ending stays with its number: "22nd".
            std::string ending;
            out = Join(out, NumberReadings(cur, ending));
        } else {
            while (!cur.empty() && cur.front() == '\'') cur.erase(cur.begin());
            while (!cur.empty() && cur.back() == '\'') cur.pop_back();
            if (!cur.empty()) out = Join(out, {{cur}});
        }
        cur.clear();
        digits = false;
    };
    for (size_t i = 0; i < piece.size(); ++i) {
        const auto u = static_cast<unsigned char>(piece[i]);
        const char c = static_cast<char>(std::tolower(u));
        if (std::isdigit(u)) {
            if (!digits && !cur.empty()) flush();
            digits = true;
            cur += c;
        } else if (digits && (c == ',' || c == '.') && i + 1 < piece.size() &&
                   std::isdigit(static_cast<unsigned char>(piece[i + 1]))) {
            cur += c;
        } else if (digits && std::isalpha(u)) {
            // "22nd", "1st": the letters after the digits, if they are an ordinal's.
            size_t j = i;
            std::string ending;
            while (j < piece.size() && std::isalpha(static_cast<unsigned char>(piece[j])))
                ending += static_cast<char>(std::tolower(static_cast<unsigned char>(piece[j++])));
            if (ending == "st" || ending == "nd" || ending == "rd" || ending == "th") {
                out = Join(out, NumberReadings(cur, ending));
                cur.clear();
                digits = false;
                i = j - 1;
            } else {
                flush();
                cur += c;
            }
        } else if (std::isalpha(u) || c == '\'') {
            if (digits) flush();
            cur += c;
        } else {
            flush();
        }
    }
    flush();
    if (out.size() == 1 && out[0].empty()) return {};
    // Two ways of saying one number can come to the same words.
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

std::vector<Label> Aligner::AsLabels(const std::vector<AlignedWord>& words) {
    std::vector<Label> out;
    for (const AlignedWord& w : words) out.push_back({w.start, w.end, w.text, 0});
    return out;
}

bool Aligner::Mono(const DecodedAudio& pcm, int rate, std::vector<float>& out, std::string& error) {
    const size_t ch = static_cast<size_t>(std::max(1, pcm.channels));
    std::vector<float> mono(pcm.samples.size() / ch);
    for (size_t i = 0; i < mono.size(); ++i) {
        float sum = 0;
        for (size_t c = 0; c < ch; ++c) sum += pcm.samples[i * ch + c];
        mono[i] = sum / static_cast<float>(ch);
    }
    if (pcm.sampleRate == rate || mono.empty()) {
        out = std::move(mono);
        return true;
    }
    const double ratio = static_cast<double>(rate) / pcm.sampleRate;
    out.assign(static_cast<size_t>(std::ceil(static_cast<double>(mono.size()) * ratio)) + 16, 0.0f);
    SRC_DATA d{};
    d.data_in = mono.data();
    d.input_frames = static_cast<long>(mono.size());
    d.data_out = out.data();
    d.output_frames = static_cast<long>(out.size());
    d.src_ratio = ratio;
    if (const int e = src_simple(&d, SRC_SINC_MEDIUM_QUALITY, 1)) {
        error = std::string("cannot resample the recording: ") + src_strerror(e);
        out.clear();
        return false;
    }
    out.resize(static_cast<size_t>(d.output_frames_gen));
    return true;
}

bool Aligner::Read(const std::string& path, DecodedAudio& pcm, std::string& error) {
    SF_INFO info{};
    SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
    if (!f) {
        error = std::string("cannot read the recording (WAV, FLAC or Ogg Vorbis): ") + sf_strerror(nullptr);
        return false;
    }
    pcm.channels = info.channels;
    pcm.sampleRate = info.samplerate;
    pcm.samples.assign(static_cast<size_t>(info.frames) * static_cast<size_t>(info.channels), 0.0f);
    const sf_count_t got = sf_readf_float(f, pcm.samples.data(), info.frames);
    sf_close(f);
    pcm.samples.resize(static_cast<size_t>(got) * static_cast<size_t>(info.channels));
    if (info.channels < 1 || info.channels > 2) {
        error = "the recording has " + std::to_string(info.channels) + " channels; record in mono or stereo";
        return false;
    }
    return true;
}

bool Aligner::Align(const DecodedAudio& pcm, std::string_view text, const Lexicon& lexicon,
                    std::vector<AlignedWord>& out, std::string& error) {
    out.clear();
    namespace fs = std::filesystem;
    std::error_code ec;
    if (!fs::is_directory(std::string(MODEL) + "/en-us", ec)) {
        error = "the aligner's model is not installed: install the Debian package pocketsphinx-en-us";
        return false;
    }
    const std::vector<int16_t> audio = ForRecogniser(pcm, error);
    if (audio.empty()) {
        if (error.empty()) error = "the recording is empty";
        return false;
    }

    Decoder d;
    const std::string hmm = std::string(MODEL) + "/en-us", dict = std::string(MODEL) + "/cmudict-en-us.dict";
    // Wide beams: the grammar is a single path, so the search is cheap and a
    // narrow beam only loses the way in a long pause.
    d.config = cmd_ln_init(nullptr, ps_args(), TRUE, "-hmm", hmm.c_str(), "-dict", dict.c_str(), "-logfn",
                           "/dev/null", "-remove_silence", "no", "-beam", "1e-80", "-wbeam", "1e-60", "-pbeam",
                           "1e-80", nullptr);
    if (!d.config || !(d.ps = ps_init(d.config))) {
        error = "the aligner (pocketsphinx) could not be started with its model in " + std::string(MODEL);
        return false;
    }

    // The grammar: the text's pieces in order, each said in one of its
    // readings, every word one of the dictionary's.
    const auto pieces = NarrationText::Split(text);
    std::vector<ReadingSet> readings(pieces.size());
    size_t said = 0, words = 0, states = 1;
    for (size_t i = 0; i < pieces.size(); ++i) {
        const std::string_view piece = text.substr(pieces[i].byteBegin, pieces[i].byteEnd - pieces[i].byteBegin);
        readings[i] = Readings(piece);
        if (readings[i].empty()) continue;
        ++said;
        words += readings[i][0].size();
        for (const Reading& r : readings[i]) {
            states += r.size() - 1;
            for (const std::string& w : r) {
                char* known = ps_lookup_word(d.ps, w.c_str());
                ckd_free(known); // memory of the caller's
                if (known) continue;
                std::string phones = Pronunciation(d.ps, w, lexicon);
                if (phones.empty()) phones = Derived(d.ps, w, lexicon);
                if (phones.empty()) {
                    error = "the aligner does not know the word \"" + std::string(piece) + "\" (word " +
                            std::to_string(i + 1) + "): add it to the book's lexicon (narration/lexicon.txt)";
                    return false;
                }
                ps_add_word(d.ps, w.c_str(), phones.c_str(), TRUE);
            }
        }
        ++states;
    }
    if (said == 0) {
        error = "the text has no words to align";
        return false;
    }
    // States from one piece to the next, a reading of several words passing
    // through states of its own; silence is allowed at every state. Built
    // here rather than parsed from a JSGF grammar, whose parser in this
    // pocketsphinx leaks what it reads.
    fsg_model_t* fsg = fsg_model_init("passage", ps_get_logmath(d.ps), 1.0f, static_cast<int32>(states));
    fsg->start_state = 0;
    fsg->final_state = static_cast<int32>(states - 1);
    int32 at = 0, next = 1;
    for (const ReadingSet& rs : readings) {
        if (rs.empty()) continue;
        const int32 to = next++;
        for (const Reading& r : rs) {
            int32 from = at;
            for (size_t k = 0; k < r.size(); ++k) {
                const int32 dest = k + 1 == r.size() ? to : next++;
                fsg_model_trans_add(fsg, from, dest, 0, fsg_model_word_add(fsg, r[k].c_str()));
                from = dest;
            }
        }
        at = to;
    }
    fsg_model_add_silence(fsg, "<sil>", -1, 0.1f);
    const bool grammarSet = ps_set_fsg(d.ps, "passage", fsg) >= 0 && ps_set_search(d.ps, "passage") >= 0;
    fsg_model_free(fsg); // the decoder keeps its own reference
    if (!grammarSet) {
        error = "the aligner could not take the text as a grammar";
        return false;
    }
    ps_start_utt(d.ps);
    ps_process_raw(d.ps, audio.data(), audio.size(), FALSE, TRUE);
    ps_end_utt(d.ps);

    struct Seg {
        std::string word;
        int sf = 0, ef = 0;
        int32 ascr = 0;
    };
    std::vector<Seg> segs;
    for (ps_seg_t* s = ps_seg_iter(d.ps); s; s = ps_seg_next(s)) {
        std::string w = ps_seg_word(s);
        if (w.empty() || w[0] == '<' || w[0] == '[' || w == "(NULL)") continue;
        if (const size_t paren = w.find('('); paren != std::string::npos) w.resize(paren);
        Seg seg{w};
        int32 lscr = 0, lback = 0;
        ps_seg_frames(s, &seg.sf, &seg.ef);
        ps_seg_prob(s, &seg.ascr, &lscr, &lback);
        segs.push_back(seg);
    }

    // Which reading of each piece the recording followed: the words found
    // are one reading of every piece, in order.
    std::vector<size_t> taken(pieces.size(), 0);
    std::function<bool(size_t, size_t)> follow = [&](size_t i, size_t k) {
        if (i == pieces.size()) return k == segs.size();
        if (readings[i].empty()) return follow(i + 1, k);
        for (size_t r = 0; r < readings[i].size(); ++r) {
            const Reading& words = readings[i][r];
            bool fits = k + words.size() <= segs.size();
            for (size_t j = 0; fits && j < words.size(); ++j) fits = segs[k + j].word == words[j];
            if (fits && follow(i + 1, k + words.size())) {
                taken[i] = r;
                return true;
            }
        }
        return false;
    };
    if (!follow(0, 0)) {
        error = "the recording cannot be followed through the text (the aligner found " + std::to_string(segs.size()) +
                " of its " + std::to_string(words) +
                " words): check that it says exactly the text, from its first word to its last";
        return false;
    }

    size_t k = 0;
    std::vector<int> scored; // each piece's word in `out`, or -1 for a piece with nothing to say
    for (size_t i = 0; i < pieces.size(); ++i) {
        AlignedWord a;
        a.text = std::string(text.substr(pieces[i].byteBegin, pieces[i].byteEnd - pieces[i].byteBegin));
        if (readings[i].empty()) {
            // A piece with nothing to say ("—") is coloured with the word
            // before it, as in synthesised narration.
            if (!out.empty()) a.start = out.back().start, a.end = out.back().end;
        } else {
            const size_t n = readings[i][taken[i]].size();
            a.start = segs[k].sf * FRAME;
            a.end = (segs[k + n - 1].ef + 1) * FRAME;
            // The recogniser's acoustic score is relative to the best sound
            // of each frame: a word the voice says costs a few units a
            // frame, a word it does not say many.
            double cost = 0;
            int frames = 0;
            for (size_t j = k; j < k + n; ++j) {
                cost -= segs[j].ascr;
                frames += segs[j].ef - segs[j].sf + 1;
            }
            a.confidence = cost / std::max(1, frames); // made a confidence below, against the median
            k += n;
        }
        out.push_back(std::move(a));
        scored.push_back(readings[i].empty() ? -1 : static_cast<int>(out.size() - 1));
    }
    std::vector<double> costs;
    for (int w : scored)
        if (w >= 0) costs.push_back(out[static_cast<size_t>(w)].confidence);
    std::nth_element(costs.begin(), costs.begin() + static_cast<std::ptrdiff_t>(costs.size() / 2), costs.end());
    const double median = costs[costs.size() / 2];
    for (int w : scored) {
        if (w < 0) continue;
        AlignedWord& a = out[static_cast<size_t>(w)];
        a.confidence = Confidence(a.confidence, median);
        // A few frames are too few to judge by ("a", "the" said quickly),
        // and a slip there hardly moves the colouring.
        if (a.end - a.start < SHORTEST_JUDGED) a.confidence = std::max(a.confidence, Aligner::DOUBTFUL);
    }
    return true;
}

} // namespace pb::narrate
