#pragma once
// A tap on a word of the text box: the word is heard alone, cut from the
// passage's recording between its start time and the next word's
// (WordClip), and coloured alone while it plays; then the text is as it was.
// Narration that is playing is paused first, where it is
// (TheBook::PauseNarration), so that the word is not heard over it. A tap
// follows a button's rules: a press and a release on the text, nothing while
// a page turns or input is blocked (the blocker lies over the text then), and
// nothing between words. The voice switch does not silence it: with the voice
// off a child reads alone and asks for a word. Put it on the text box's Text
// with the source it plays on:
//
//   {"type": "WordTaps", "fields": {"m_WordSource": "#word-source"}}
#include "platform/audio/AudioClip.h"
#include "platform/core/Behaviour.h"
#include "platform/core/Ref.h"
#include "platform/ui/PointerHandlers.h"

#include <optional>
#include <string>

namespace pb {

class AudioSource;
class NarrationElement;
class Text;

class WordTaps : public Behaviour, public PointerClickHandler {
public:
    static inline Ref<WordTaps> g_Inst;
    static void Reflect(TypeBuilder<WordTaps>& t);
    void Awake() override;
    void OnDestroy() override;
    void OnDisable() override;
    void Update() override;
    void OnPointerClick(const PointerEventData& e) override;

    // What a tap on word `iWord` of the text shown does; false when there is
    // nothing to hear (no such word, no time for it, no recording, a turn).
    bool TapWord(int iWord);

    struct Tap {
        int word = -1;
        std::string text;  // the word as printed
        std::string clip;  // the clip it was cut from
        double from = 0;   // seconds in that clip
        double to = 0;     // where its sound ends
    };
    const std::optional<Tap>& LastTap() const { return m_Last; }
    bool IsPlaying() const;
    // The element whose text the box shows (what a tap reads from), or null.
    NarrationElement* ShownElement() const;

    // Authored.
    Ref<AudioSource> m_WordSource;

private:
    Text* TheText() const;
    void EndWord();

    // Runtime state.
    std::string m_Before; // the box's text before the tap
    std::string m_Shown;  // what the tap put there
    bool m_bShowing = false;
    std::optional<Tap> m_Last;
};

} // namespace pb
