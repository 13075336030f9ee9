#include "narration/WordTaps.h"
#include "book/TheBook.h"
#include "narration/NarrationContainer.h"
#include "narration/NarrationElement.h"
#include "narration/ReadingSpeed.h"
#include "narration/WordClip.h"
#include "platform/audio/AudioSource.h"
#include "platform/data/Reflect.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/RectTransformUtility.h"
#include "platform/ui/Text.h"

#include <string_view>

namespace pb {

namespace {
// The colour of spoken words, as the reading colours them.
constexpr std::string_view WORD_OPEN = "<color=#345adc>";
constexpr std::string_view WORD_CLOSE = "</color>";

// Bytes [begin, end) of piece `word` of `text` split at single spaces; false past the last.
bool PieceRange(std::string_view text, int word, size_t& begin, size_t& end) {
    size_t at = 0;
    for (int i = 0; i < word; ++i) {
        at = text.find(' ', at);
        if (at == std::string_view::npos) return false;
        ++at;
    }
    begin = at;
    end = std::min(text.find(' ', at), text.size());
    return true;
}
} // namespace

void WordTaps::Reflect(TypeBuilder<WordTaps>& t) {
    t.Describe("A tap on a word of the text box: the word is heard alone and coloured while it plays")
        .Field("m_WordSource", &WordTaps::m_WordSource, "The audio source a tapped word plays on");
}
PB_REGISTER_TYPE(WordTaps)

void WordTaps::Awake() { BindInstance(g_Inst, this); }

void WordTaps::OnDestroy() { ReleaseInstance(g_Inst, this); }

// The text box is hidden at a turn to a page without text: the word stops with it.
void WordTaps::OnDisable() { EndWord(); }

Text* WordTaps::TheText() const { return GetComponent<Text>(); }

bool WordTaps::IsPlaying() const {
    const AudioSource* s = m_WordSource.Get();
    return s && s->IsPlaying();
}

NarrationElement* WordTaps::ShownElement() const {
    const TheBook* book = TheBook::g_Inst.Get();
    Text* text = TheText();
    if (!book || !text) return nullptr;
    // Only an element whose words the box shows (coloured or not: the
    // colouring adds a space after the last word).
    const std::string& plain = text->PlainText();
    auto shows = [&](const NarrationElement* e) {
        if (!e) return false;
        const std::string& own = e->m_TheText;
        return plain == own || (plain.size() == own.size() + 1 && plain.back() == ' ' && plain.starts_with(own));
    };
    // The book's index moves past the last passage once it has been heard,
    // while the box still shows it: the passage is found by its words, the
    // current one first.
    if (const NarrationContainer* c = book->m_CurrNarration.Get()) {
        if (NarrationElement* e = c->At(book->m_iCurrNarrationIndex); shows(e)) return e;
        for (int i = c->Count() - 1; i >= 0; --i)
            if (NarrationElement* e = c->At(i); shows(e)) return e;
    }
    if (NarrationElement* e = book->m_OverrideNarration.Get(); shows(e)) return e;
    return nullptr;
}

void WordTaps::OnPointerClick(const PointerEventData& e) {
    if (e.button != PointerEventData::InputButton::Left) return;
    Text* text = TheText();
    const RectTransform* rt = text ? text->GetRectTransform() : nullptr;
    if (!rt) return;
    Vec2 local;
    if (!RectTransformUtility::ScreenPointToLocalPointInRectangle(*rt, e.pressPosition, e.pressEventCamera.Get(), local))
        return;
    const int word = text->WordAt(local);
    if (word >= 0) TapWord(word);
}

bool WordTaps::TapWord(int iWord) {
    TheBook* book = TheBook::g_Inst.Get();
    Text* text = TheText();
    AudioSource* source = m_WordSource.Get();
    if (!book || !text || !source || iWord < 0) return false;
    if (book->IsTurningPage() || book->m_eTurningState != TheBook::TURNING_STATE::IDLE) return false;
    NarrationElement* element = ShownElement();
    if (!element || !element->m_TheSample) return false;
    const std::vector<float>& times = element->m_WordStartTimes;
    if (iWord >= static_cast<int>(times.size())) return false;
    size_t begin = 0, end = 0;
    if (!PieceRange(element->m_TheText, iWord, begin, end) || begin == end) return false;

    // Cut from what the narration would play: the slowed copy at a slower
    // reading speed, so that the word sounds as it does in the passage.
    const AudioClipRef& recording = element->m_TheSample;
    const ReadingSpeed* speed = ReadingSpeed::g_Inst.Get();
    const AudioClipRef played = speed ? speed->ToPlay(recording) : recording;
    const double scale = played == recording ? 1.0
                                             : static_cast<double>(played->Frames()) / static_cast<double>(recording->Frames());
    const double from = times[static_cast<size_t>(iWord)];
    double to = recording->Length();
    // The next word that starts later (a double space gives an empty word at the same time).
    for (size_t k = static_cast<size_t>(iWord) + 1; k < times.size(); ++k)
        if (times[k] > from) {
            to = times[k];
            break;
        }
    AudioClipRef cut = WordClip::Cut(*played, from * scale, to * scale,
                                     played->Name() + " word " + std::to_string(iWord));
    if (!cut) return false;

    EndWord();
    book->PauseNarration();
    // The reader is doing something: no hint to do something.
    book->DisableHint();
    m_Before = text->GetText();
    const std::string& plain = text->PlainText();
    m_Shown.clear();
    m_Shown.append(plain, 0, begin).append(WORD_OPEN).append(plain, begin, end - begin).append(WORD_CLOSE);
    m_Shown.append(plain, end, std::string::npos);
    text->SetText(m_Shown);
    m_bShowing = true;

    Tap tap;
    tap.word = iWord;
    tap.text = element->m_TheText.substr(begin, end - begin);
    tap.clip = played->Name();
    tap.from = from * scale;
    tap.to = tap.from + cut->Length();
    m_Last = std::move(tap);
    source->SetVolume(1.0f);
    source->SetClip(std::move(cut));
    source->Play();
    return true;
}

void WordTaps::EndWord() {
    if (AudioSource* s = m_WordSource.Get()) s->Stop();
    if (!m_bShowing) return;
    m_bShowing = false;
    // Unless the book has put other words in the box meanwhile.
    if (Text* text = TheText(); text && text->GetText() == m_Shown) text->SetText(m_Before);
}

void WordTaps::Update() {
    if (m_bShowing && !IsPlaying()) EndWord();
}

} // namespace pb
