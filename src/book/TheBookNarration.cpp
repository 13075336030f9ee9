// The book's narration: the one narration source, the queue of clips, the
// container or override element being read, the word colouring of the text
// box, and the reading pace (next-page throb, auto-continue, the flashing
// next-text button and the hint).
#include "book/NextPageButton.h"
#include "book/Page.h"
#include "book/TheBook.h"
#include "narration/NarrationContainer.h"
#include "narration/NarrationElement.h"
#include "narration/ReadingSpeed.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Time.h"
#include "platform/math/Color.h"
#include "platform/ui/Text.h"
#include "platform/ui/UIImage.h"

namespace pb {
namespace {
// Seconds between two volume steps of a fade, so a fade of 0.2 s takes four steps.
constexpr float FADE_STEP = 0.05f;
constexpr Color FLASH_COLOUR{62.0f / 255.0f, 108.0f / 255.0f, 1.0f, 1.0f};
// Seconds from white to the flash colour, and as long again for the way back: a full flash lasts
// 1.2 s.
constexpr float FLASH_HALF_CYCLE = 0.6f;
constexpr float HINT_AFTER = 3.0f;
// UpdateText opens the colour at the start of the text and closes it after the current word, so
// the words spoken so far share one pair of tags.
constexpr std::string_view SPOKEN_OPEN = "<color=#345adc>";
constexpr std::string_view SPOKEN_CLOSE = "</color>";
} // namespace

// Null when there is no source, so callers can compare clips without checking the source first.
AudioClipRef TheBook::SourceClip() const {
    const AudioSource* s = m_NarrationAudioSource.Get();
    return s ? s->Clip() : nullptr;
}

bool TheBook::SourcePlaying() const {
    const AudioSource* s = m_NarrationAudioSource.Get();
    return s && s->IsPlaying();
}

void TheBook::SetTextBoxText(std::string_view text) {
    if (Text* t = m_TheTextBoxTextElement.Get()) t->SetText(text);
}

// --- Playback --------------------------------------------------------------------

bool TheBook::SourceHolds(const AudioClipRef& clip) const {
    // True for the clip on the source itself and for the recording whose slowed copy is on the
    // source. The last SourceClip() test keeps a remembered recording from matching a source that
    // has since been emptied. Two nulls match: an empty source "holds" a null clip.
    return SourceClip() == clip || (clip && m_SourceRecording.lock() == clip && SourceClip());
}

// Clips started in this file go through here, so this is where the voice setting is applied: with
// voice off the call changes nothing, not even the clip on the source.
void TheBook::StartNarrationSound(const AudioClipRef& clip) {
    if (!m_bWantVoice) return;
    AudioSource* s = m_NarrationAudioSource.Get();
    if (!s) return;
    // At a slower reading speed the source plays the clip's stretched copy;
    // word times, the dump's position and the activities' cues stay in the
    // recording's time through the scale.
    const ReadingSpeed* speed = ReadingSpeed::g_Inst.Get();
    AudioClipRef play = speed ? speed->ToPlay(clip) : clip;
    m_SourceRecording = clip;
    // Frames of the slowed copy over frames of the recording: 125000 over 100000 gives 1.25, and 5
    // s on the source then stand for 4 s of the recording. It has to be worked out before play is
    // moved into the source below.
    m_fSourceTimeScale = play && clip && play != clip && clip->Frames() > 0
                             ? static_cast<float>(static_cast<double>(play->Frames()) / static_cast<double>(clip->Frames()))
                             : 1.0f;
    // A finished fade leaves the volume at 0, so it is raised again for each clip.
    s->SetVolume(1.0f);
    s->SetClip(std::move(play));
    s->Play();
}

// Leaves a clip alone only while it is sounding; one that is on the source but has stopped is
// started again.
void TheBook::PlayIfNotAlready(const AudioClipRef& clip) {
    if (!SourceHolds(clip) || !SourcePlaying()) StartNarrationSound(clip);
}

void TheBook::PauseNarration() {
    if (AudioSource* s = m_NarrationAudioSource.Get(); s && s->IsPlaying()) s->Pause();
}

void TheBook::ResumeNarration() {
    if (AudioSource* s = m_NarrationAudioSource.Get(); s && s->IsPaused()) s->UnPause();
}

bool TheBook::IsNarrationPaused() const {
    const AudioSource* s = m_NarrationAudioSource.Get();
    return s && s->IsPaused();
}

void TheBook::QueueNarration(const AudioClipRef& clip) { m_NarrationQueue.push_back(clip); }

// Also drops the clip waiting for a fade to end, so a clip meant to follow a fade must be set
// after this call, not before.
void TheBook::ClearNarrationQueue() {
    m_NarrationQueue.clear();
    m_QueuedNarration.reset();
}

void TheBook::FadeOutCurrClip(float fDuration) {
    m_fNarrationFadeDuration = fDuration;
    // Remembered as the source holds it, slowed copy included, because the routine compares it
    // with SourceClip() and not with the recording.
    m_ClipToFadeOut = SourceClip();
    StartRoutine("CorFadeOutNarration2", CorFadeOutNarration2());
}

Routine TheBook::CorFadeOutNarration2() {
    // Every request runs its own fade; each gives up as soon as the source
    // holds another clip, so a clip started meanwhile is never faded.
    auto stillFading = [this] { return m_ClipToFadeOut.lock() == SourceClip(); };
    if (!stillFading()) co_return;
    // A duration of 0.2 gives n = 4 and the volumes 1, 0.75, 0.5 and 0.25, one step apart, before
    // the 0 below. A duration under one step gives n = 0: the loop, and its division by n, is
    // skipped and the clip stops at once.
    const int n = static_cast<int>(m_fNarrationFadeDuration / FADE_STEP);
    for (int i = 0; i < n; ++i) {
        if (!stillFading()) co_return;
        if (AudioSource* s = m_NarrationAudioSource.Get())
            s->SetVolume(1.0f - static_cast<float>(i) / static_cast<float>(n));
        co_await WaitSeconds(FADE_STEP);
    }
    if (!stillFading()) co_return;
    if (AudioSource* s = m_NarrationAudioSource.Get()) {
        s->SetVolume(0.0f);
        s->Stop();
    }
    // Read only now, so a clip queued while the fade was running still follows it. The member is
    // emptied before the start, so the clip is not started a second time.
    AudioClipRef queued = std::move(m_QueuedNarration);
    m_QueuedNarration.reset();
    if (queued) StartNarrationSound(queued);
}

// Makes a single element the thing being read, in place of any container. Nothing is played here:
// the sample goes into the queue, and CheckNarrationQueue starts it once the source is silent,
// after the fade if there is one. A null element leaves everything as it was.
void TheBook::SetNarrationElement(NarrationElement* e, bool bShowNextTextButton) {
    if (!e) return;
    m_CurrNarration.Reset();
    m_iCurrNarrationIndex = 0;
    m_iNarrationWordIndex = 0;
    m_OverrideNarration = e;
    // The text changes at once while the old clip may still be sounding; UpdateText colours
    // nothing until this clip has left the source or stopped.
    m_PreviouslyPlayingNarrationClip = SourceClip();
    SetTextBoxText(e->m_TheText);
    ShowTextButton(bShowNextTextButton);
    if (SourcePlaying()) FadeOutCurrClip(0.2f);
    ClearNarrationQueue();
    QueueNarration(e->m_TheSample);
}

// There is one slot, not a list: a later element replaces an earlier one, and null empties it.
// CheckNarrationQueue takes it when the source is silent.
void TheBook::QueueNarrationElement(NarrationElement* e) { m_QueuedOverrideNarration = e; }

void TheBook::QueueNarrationElement(GameObject* go) {
    QueueNarrationElement(go ? go->GetComponent<NarrationElement>() : nullptr);
}

// Puts the first element's text in the box and starts no sound; the caller sees to that. The
// override element is kept but counts only while there is no container. A bound hook replaces the
// usual showing or hiding of the button.
void TheBook::StartNarrationContainer(NarrationContainer* c, const HookList* overrideShowTextButton) {
    m_CurrNarration = c;
    m_iCurrNarrationIndex = 0;
    m_iNarrationWordIndex = 0;
    m_PreviouslyPlayingNarrationClip = SourceClip();
    bool show = false;
    if (c && c->Count() > 0) {
        if (NarrationElement* first = c->At(0)) SetTextBoxText(first->m_TheText);
        // With a single element there is no next text to go to.
        show = c->Count() > 1;
    }
    if (overrideShowTextButton && overrideShowTextButton->HasBoundCall()) overrideShowTextButton->Invoke();
    else ShowTextButton(show);
}

// The container waits for the next default click, by the reader or by auto-continue, and until
// then keeps the next-page button from throbbing.
void TheBook::QueueNarrationContainer(NarrationContainer* c) {
    m_QueuedNarrationContainer = c;
    ShowTextButton(true);
}

void TheBook::QueueNarrationContainer(GameObject* go) {
    QueueNarrationContainer(go ? go->GetComponent<NarrationContainer>() : nullptr);
}

// Seconds in the recording's own time, or -1 whenever the source is not playing.
float TheBook::GetNarrationSamplePlayPosition() const {
    const AudioSource* s = m_NarrationAudioSource.Get();
    return s && s->IsPlaying() ? s->GetTime() / m_fSourceTimeScale : -1.0f;
}

// Order matters here: first the clip queue, then the queued element, then the throb, and last
// auto-continue, which must not count a gap between two queued clips as the end of the reading.
void TheBook::CheckNarrationQueue() {
    const bool containerQueued = static_cast<bool>(m_QueuedNarrationContainer);
    bool nothingPending;
    if (!m_NarrationQueue.empty()) {
        nothingPending = false;
        // At most one clip leaves the queue per call. With voice off nothing starts, so the queue
        // simply drains, one clip a call.
        if (!SourcePlaying()) {
            AudioClipRef next = std::move(m_NarrationQueue.front());
            m_NarrationQueue.erase(m_NarrationQueue.begin());
            PlayIfNotAlready(next);
        }
    } else {
        nothingPending = !containerQueued;
    }
    if (m_QueuedOverrideNarration) {
        nothingPending = false;
        // Asked again, because the queue above may just have started a clip; the element then
        // waits for it.
        if (!SourcePlaying()) {
            NarrationElement* e = m_QueuedOverrideNarration.Get();
            SetNarrationElement(e, false);
            m_QueuedOverrideNarration.Reset();
        }
    }
    const bool playing = SourcePlaying();
    NextPageButton* throb = m_NextPageButtonScript.Get();
    if (!playing && nothingPending && HaveFinishedNarrationTextOnThisPage()) {
        // A page's own hook replaces the default throb and is invoked on every call for which the
        // conditions hold, not just the first.
        Page* cur = m_CurrPage.Get();
        if (cur && cur->m_OverrideNextButtonThrob.HasBoundCall()) cur->m_OverrideNextButtonThrob.Invoke();
        else if (throb) throb->SetThrob(true);
    } else if (throb) {
        throb->SetThrob(false);
    }
    CheckForAutoContinue();
    // Asked afresh, since auto-continue may have started a clip just above.
    if (GameObject* b = m_TheTextBoxButton.Get(); b && b->IsActiveSelf()) SetNextTextButtonFlashing(!SourcePlaying());
}

void TheBook::InterruptNarration() {
    m_InterruptedClip.reset();
    // Paused, the source is not playing, yet its passage is not over: hiding
    // the book stops the source, and the page would then read on past it.
    m_bInterruptedWhilePaused = IsNarrationPaused();
    if (!SourcePlaying() && !m_bInterruptedWhilePaused) return;
    // A clip fading out is on its way out: what follows it (queued) is what
    // the reader is to hear, and the queue keeps it.
    const bool fading = RunningRoutineCount("CorFadeOutNarration2") > 0 && SourceHolds(m_ClipToFadeOut.lock());
    // The recording, not its slowed copy: it is started again as any clip is.
    const AudioClipRef recording = m_SourceRecording.lock();
    // The fallback is for a recording that no longer exists: whatever the source holds is kept
    // instead.
    if (!fading) m_InterruptedClip = recording && SourceHolds(recording) ? recording : SourceClip();
}

// Takes the remembered state out of the members first, so a second call does not start the same
// clip again. A clip that was waiting on a fade wins over the interrupted one.
void TheBook::ResumeInterruptedNarration() {
    AudioClipRef again = std::move(m_InterruptedClip);
    m_InterruptedClip.reset();
    const bool paused = m_bInterruptedWhilePaused;
    m_bInterruptedWhilePaused = false;
    // A fade cut short would have started this once it ended.
    if (m_QueuedNarration) {
        AudioClipRef queued = std::move(m_QueuedNarration);
        m_QueuedNarration.reset();
        StartNarrationSound(queued);
        return;
    }
    if (!again) return;
    StartNarrationSound(again);
    // The words are coloured again from the first, in step with the clip.
    m_iNarrationWordIndex = 0;
    // Otherwise UpdateText could take the restarted clip for the old one and hold the colouring
    // back.
    m_PreviouslyPlayingNarrationClip.reset();
    const NarrationContainer* c = m_CurrNarration.Get();
    const NarrationElement* e = c ? c->At(m_iCurrNarrationIndex) : m_OverrideNarration.Get();
    // The plain text is put back only if it belongs to this clip; otherwise the box keeps what it
    // shows.
    if (e && e->m_TheSample == again) SetTextBoxText(e->m_TheText);
    // A held passage is held again, now at its beginning, until ResumeNarration.
    if (paused) PauseNarration();
}

// --- Text box ----------------------------------------------------------------------

void TheBook::UpdateText() {
    if (!m_bWantText) return;
    AudioClipRef onSource = SourceClip();
    if (!onSource || !SourcePlaying()) {
        // With the source silent there is no old clip to wait for, so the same clip may be
        // coloured when it plays again.
        m_PreviouslyPlayingNarrationClip.reset();
        return;
    }
    if (m_eCurrAnimState != ANIM_STATE::IDLE) return;
    if (!m_PreviouslyPlayingNarrationClip.expired()) {
        // Still the clip from before the text changed; its times do not belong to the text now in
        // the box.
        if (m_PreviouslyPlayingNarrationClip.lock() == onSource) return;
        m_PreviouslyPlayingNarrationClip.reset();
    }
    NarrationContainer* container = m_CurrNarration.Get();
    NarrationElement* element = nullptr;
    if (container) {
        // A click can move the index past the last element; the override element is not used in
        // its place.
        if (m_iCurrNarrationIndex >= container->Count()) return;
        element = container->At(m_iCurrNarrationIndex);
    } else {
        element = m_OverrideNarration.Get();
    }
    if (!element) return;
    const std::vector<float>& times = element->m_WordStartTimes;
    if (m_iNarrationWordIndex < 0 || m_iNarrationWordIndex >= static_cast<int>(times.size())) return;
    // The source is known to exist, since onSource came from it. With a scale of 1.25, a word
    // starting at 2 s is coloured when the source reaches 2.5 s.
    const float t = m_NarrationAudioSource->GetTime() / m_fSourceTimeScale;
    // The clip on the source is fading out, while the box already shows the text of the queued
    // one.
    if (m_QueuedNarration) return;
    if (t < times[static_cast<size_t>(m_iNarrationWordIndex)]) return;

    // Pieces between single spaces, empty ones included; every piece is
    // followed by one space and the closing tag follows the current word.
    const std::string& text = element->m_TheText;
    int n = 1;
    for (char ch : text) n += ch == ' ';
    // With more word times than pieces, the extra ones keep the whole text coloured.
    const int w = std::min(m_iNarrationWordIndex, n - 1);
    std::string& out = m_ColouredText;
    out.clear();
    out.append(SPOKEN_OPEN);
    int piece = 0;
    size_t start = 0;
    // Runs one past the end so that the last piece is written too. For "The cat sat" and word 1,
    // the opening tag is followed by "The cat", the closing tag, " sat" and a space.
    for (size_t i = 0; i <= text.size(); ++i) {
        if (i < text.size() && text[i] != ' ') continue;
        out.append(text, start, i - start);
        if (piece == w) out.append(SPOKEN_CLOSE);
        out.push_back(' ');
        ++piece;
        start = i + 1;
    }
    SetTextBoxText(out);
    ++m_iNarrationWordIndex;
}

void TheBook::ShowTextButton(bool bShow) {
    GameObject* b = m_TheTextBoxButton.Get();
    // With voice on the button stays hidden and CheckForAutoContinue does the clicking.
    const bool active = bShow && !m_bWantVoice;
    if (b) b->SetActive(active);
    if (!active) SetNextTextButtonFlashing(false);
}

void TheBook::OnClickTextBoxButton() {
    if (!m_bWantText) return;
    Page* cur = m_CurrPage.Get();
    if (cur && cur->m_OverrideOnClickTextButton.HasBoundCall()) {
        cur->m_OverrideOnClickTextButton.Invoke();
        return;
    }
    DoDefaultOnClickTextButton();
}

// Moves on to the next text. A queued container cuts in even if the current one has elements left:
// starting it sets the index back to 0, so the code below reads its first element.
void TheBook::DoDefaultOnClickTextButton() {
    ++m_iCurrNarrationIndex;
    if (NarrationContainer* queued = m_QueuedNarrationContainer.Get()) {
        StartNarrationContainer(queued, nullptr);
        m_QueuedNarrationContainer.Reset();
    }
    NarrationContainer* c = m_CurrNarration.Get();
    if (c && c->Count() > 0 && m_iCurrNarrationIndex < c->Count()) {
        if (NarrationElement* e = c->At(m_iCurrNarrationIndex)) {
            if (e->m_TheSample) {
                // Must come before m_QueuedNarration is set, which it would wipe.
                ClearNarrationQueue();
                if (SourcePlaying()) {
                    FadeOutCurrClip(0.1f);
                    // In time although the fade has been requested: the routine looks at it only
                    // at its end, two steps later.
                    m_QueuedNarration = e->m_TheSample;
                } else {
                    StartNarrationSound(e->m_TheSample);
                }
            }
            SetTextBoxText(e->m_TheText);
        }
        // Nothing follows the last element: of three, the click that reaches index 2 hides the
        // button.
        if (m_iCurrNarrationIndex >= c->Count() - 1) ShowTextButton(false);
    }
    m_iNarrationWordIndex = 0;
}

bool TheBook::HaveFinishedNarrationTextOnThisPage() const {
    // A passage held mid-way has not been heard to its end.
    if (IsNarrationPaused()) return false;
    const NarrationContainer* c = m_CurrNarration.Get();
    // Without a container there is no index to wait for, and silence alone means finished.
    if (c && m_iCurrNarrationIndex < c->Count() - 1) return false;
    return !SourcePlaying();
}

// --- Reading pace --------------------------------------------------------------------

void TheBook::CheckForAutoContinue() {
    if (!m_bWantVoice || !m_bWantText) return;
    // Held, the clip has not ended: the text waits for it to go on.
    if (IsNarrationPaused()) return;
    if (SourcePlaying()) {
        m_eAutoContinueState = AUTO_CONTINUE_STATE::NARRATING;
    } else if (m_eAutoContinueState == AUTO_CONTINUE_STATE::NARRATING) {
        m_eAutoContinueState = AUTO_CONTINUE_STATE::FINISHED_SAMPLE;
    } else if (m_eAutoContinueState == AUTO_CONTINUE_STATE::FINISHED_SAMPLE) {
        OnClickTextBoxButton();
        m_eAutoContinueState = AUTO_CONTINUE_STATE::WAITING_FOR_NEXT;
    }
}

void TheBook::SetNextTextButtonFlashing(bool bFlash) {
    if (!bFlash)
        if (UIImage* img = m_NextTextButtonImage.Get()) img->SetColor(Color::White());
    if (GameObject* b = m_TheTextBoxButton.Get(); b && b->IsActiveSelf()) m_bFlashingNextTextButton = bFlash;
}

void TheBook::UpdateFlashingNextTextButton() {
    UIImage* img = m_NextTextButtonImage.Get();
    if (!m_bFlashingNextTextButton || m_eCurrAnimState != ANIM_STATE::IDLE) {
        // The next flash then starts from white.
        m_fFlashNextTextButtonTimer = 0;
        if (img) img->SetColor(Color::White());
        return;
    }
    m_fFlashNextTextButtonTimer += Time::DeltaTime();
    // Subtracting instead of zeroing keeps the overshoot, so the rhythm does not drift: 1.21
    // becomes 0.01.
    if (m_fFlashNextTextButtonTimer > 2 * FLASH_HALF_CYCLE) m_fFlashNextTextButtonTimer -= 2 * FLASH_HALF_CYCLE;
    const float t = m_fFlashNextTextButtonTimer;
    // Up and down again: halfway to the flash colour at 0.3 s, fully there at 0.6 s, halfway back
    // at 0.9 s.
    const Color c = t < FLASH_HALF_CYCLE ? Color::Lerp(Color::White(), FLASH_COLOUR, t / FLASH_HALF_CYCLE)
                                         : Color::Lerp(FLASH_COLOUR, Color::White(), (t - FLASH_HALF_CYCLE) / FLASH_HALF_CYCLE);
    if (img) img->SetColor(c);
}

void TheBook::UpdateHint() {
    if (m_eMode != BOOK_MODE::READ_AND_PLAY || m_bHaveShownHint || !m_bAllowHint) return;
    if (!HaveFinishedNarrationTextOnThisPage()) {
        // The seconds must be unbroken: narration starting again sets the count back.
        m_fTimeDoingNothing = 0;
        return;
    }
    m_fTimeDoingNothing += Time::DeltaTime();
    Page* cur = m_CurrPage.Get();
    if (m_fTimeDoingNothing >= HINT_AFTER && cur && cur->m_Hint) {
        SetNarrationElement(cur->m_Hint.Get(), false);
        m_bHaveShownHint = true;
    }
}

} // namespace pb
