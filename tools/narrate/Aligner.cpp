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
#include <memory>

namespace pb::narrate {

namespace {

constexpr const char* MODEL = "/usr/share/pocketsphinx/model/en-us";
constexpr int RATE = 16000;
constexpr double FRAME = 0.01; // the recogniser's frames are 10 ms apart

// The recording as the recogniser hears it: mono, 16 kHz, 16-bit.
std::vector<int16_t> ForRecogniser(const DecodedAudio& pcm, std::string& error) {
    std::vector<float> mono(pcm.samples.size() / static_cast<size_t>(std::max(1, pcm.channels)));
    for (size_t i = 0; i < mono.size(); ++i) {
        float sum = 0;
        for (int c = 0; c < pcm.channels; ++c) sum += pcm.samples[i * static_cast<size_t>(pcm.channels) + static_cast<size_t>(c)];
        mono[i] = sum / static_cast<float>(pcm.channels);
    }
    std::vector<float> out(mono);
    if (pcm.sampleRate != RATE) {
        const double ratio = static_cast<double>(RATE) / pcm.sampleRate;
        out.assign(static_cast<size_t>(std::ceil(static_cast<double>(mono.size()) * ratio)) + 16, 0.0f);
        SRC_DATA d{};
        d.data_in = mono.data();
        d.input_frames = static_cast<long>(mono.size());
        d.data_out = out.data();
        d.output_frames = static_cast<long>(out.size());
        d.src_ratio = ratio;
        if (const int e = src_simple(&d, SRC_SINC_MEDIUM_QUALITY, 1)) {
            error = std::string("cannot resample the recording: ") + src_strerror(e);
            return {};
        }
        out.resize(static_cast<size_t>(d.output_frames_gen));
    }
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

} // namespace

std::vector<std::string> Aligner::WordsOf(std::string_view piece) {
    std::vector<std::string> out;
    std::string cur;
    auto flush = [&] {
        while (!cur.empty() && cur.front() == '\'') cur.erase(cur.begin());
        while (!cur.empty() && cur.back() == '\'') cur.pop_back();
        if (!cur.empty()) out.push_back(cur);
        cur.clear();
    };
    for (char c : piece) {
        const auto u = static_cast<unsigned char>(c);
        if (std::isalnum(u) || c == '\'') cur += static_cast<char>(std::tolower(u));
        else flush();
    }
    flush();
    return out;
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

    // The grammar: the text's words in order, each a word of the dictionary.
    const auto pieces = NarrationText::Split(text);
    std::vector<std::vector<std::string>> words(pieces.size());
    std::vector<std::string> sequence;
    size_t count = 0;
    for (size_t i = 0; i < pieces.size(); ++i) {
        const std::string_view piece = text.substr(pieces[i].byteBegin, pieces[i].byteEnd - pieces[i].byteBegin);
        words[i] = WordsOf(piece);
        for (const std::string& w : words[i]) {
            char* known = ps_lookup_word(d.ps, w.c_str());
            ckd_free(known); // memory of the caller's
            if (!known) {
                std::string phones = Pronunciation(d.ps, w, lexicon);
                if (phones.empty()) phones = Derived(d.ps, w, lexicon);
                if (phones.empty()) {
                    error = "the aligner does not know the word \"" + std::string(piece) + "\" (word " +
                            std::to_string(i + 1) + "): add it to the book's lexicon (narration/lexicon.txt)";
                    return false;
                }
                ps_add_word(d.ps, w.c_str(), phones.c_str(), TRUE);
            }
            sequence.push_back(w);
            ++count;
        }
    }
    if (count == 0) {
        error = "the text has no words to align";
        return false;
    }
    // A chain of states, one word from each to the next, with silence
    // allowed at every state; built here rather than parsed from a JSGF
    // grammar, whose parser in this pocketsphinx leaks what it reads.
    const auto states = static_cast<int32>(sequence.size() + 1);
    fsg_model_t* fsg = fsg_model_init("passage", ps_get_logmath(d.ps), 1.0f, states);
    fsg->start_state = 0;
    fsg->final_state = states - 1;
    for (size_t i = 0; i < sequence.size(); ++i)
        fsg_model_trans_add(fsg, static_cast<int32>(i), static_cast<int32>(i + 1), 0,
                            fsg_model_word_add(fsg, sequence[i].c_str()));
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
        int sf, ef;
    };
    std::vector<Seg> segs;
    for (ps_seg_t* s = ps_seg_iter(d.ps); s; s = ps_seg_next(s)) {
        std::string w = ps_seg_word(s);
        if (w.empty() || w[0] == '<' || w[0] == '[' || w == "(NULL)") continue;
        if (const size_t paren = w.find('('); paren != std::string::npos) w.resize(paren);
        Seg seg{w, 0, 0};
        ps_seg_frames(s, &seg.sf, &seg.ef);
        segs.push_back(seg);
    }
    if (segs.size() != count) {
        error = "the recording cannot be followed through the text (the aligner found " + std::to_string(segs.size()) +
                " of its " + std::to_string(count) +
                " words): check that it says exactly the text, from its first word to its last";
        return false;
    }

    size_t k = 0;
    double last = 0;
    for (size_t i = 0; i < pieces.size(); ++i) {
        AlignedWord a;
        a.text = std::string(text.substr(pieces[i].byteBegin, pieces[i].byteEnd - pieces[i].byteBegin));
        if (words[i].empty()) {
            a.start = a.end = last;
        } else {
            const Seg& first = segs[k];
            const Seg& end = segs[k + words[i].size() - 1];
            a.start = first.sf * FRAME;
            a.end = (end.ef + 1) * FRAME;
            k += words[i].size();
            last = a.end;
        }
        out.push_back(std::move(a));
    }
    return true;
}

} // namespace pb::narrate
