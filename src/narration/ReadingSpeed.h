#pragma once
// The reading speed chosen on the title page: 100, 85 or 70 %. Every clip the
// narration source plays is played from a copy stretched to that speed at the
// same pitch (TimeStretch), made once on the worker as soon as the clip is
// loaded, never while it plays; the book scales word times by the copy's
// length, so the colouring keeps step. Put it on the book's object:
//
//   {"type": "ReadingSpeed"}
//
// A clip the narration may play registers itself when its object wakes
// (narration elements, pages, the activity controllers):
//
//   ReadingSpeed::Register(m_TheSample);
//
// and the book plays ToPlay(clip) in its place. A page is turned to once its
// own clips are ready. A build without a stretcher reads at 100 % only.
#include "platform/audio/AudioClip.h"
#include "platform/core/Behaviour.h"
#include "platform/core/Ref.h"

#include <array>
#include <memory>
#include <unordered_map>
#include <vector>

namespace pb {

class NarrationElement;
class Page;

class ReadingSpeed : public Behaviour {
public:
    static inline Ref<ReadingSpeed> g_Inst;
    static constexpr std::array<int, 3> CHOICES{100, 85, 70};
    static void Reflect(TypeBuilder<ReadingSpeed>& t);
    void Awake() override;
    void OnDestroy() override;

    // A clip the narration may play (null is passed over).
    static void Register(const AudioClipRef& clip);

    int Percent() const { return m_iPercent; }
    // One of CHOICES; anything else is refused (false). Clips already loaded
    // are stretched again for the new speed.
    bool SetPercent(int iPercent);
    // The title's button: 100, 85, 70, then 100 again.
    void NextSpeed();
    // Whether this build can read slower at all.
    static bool IsOffered();

    // The copy to play for a clip: stretched to the speed once it is ready,
    // the clip itself at 100 % or while its copy is being made.
    AudioClipRef ToPlay(const AudioClipRef& clip) const;
    bool IsReady(const AudioClipRef& clip) const;
    // The page's own narration clips are ready to play at the speed.
    bool ArePageClipsReady(Page& page);
    // Copies being made now.
    int PendingCount() const;

private:
    void Prepare(const AudioClipRef& clip);
    void PrepareRegistered();
    struct Copy {
        std::weak_ptr<AudioClip> original;
        AudioClipRef stretched; // null while it is being made, or when it could not be
        bool done = false;
    };

    // Runtime state.
    // Keyed by the original's address, checked against `original` (an
    // address can be reused once its clip is gone).
    std::unordered_map<const AudioClip*, Copy> m_Copies;
    int m_iPercent = 100;
    // Bumped by every change of speed: a copy finished for an older one is dropped.
    std::shared_ptr<int> m_Generation = std::make_shared<int>(0);
    std::vector<NarrationElement*> m_Scratch;
};

} // namespace pb
