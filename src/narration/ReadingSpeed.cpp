/*
 * At a speed below 100 %, keeps a stretched copy of each registered clip and hands it out in place
 * of the original. Register remembers clips weakly in a list that belongs to no instance, so a
 * clip that woke earlier is still picked up by Awake. Prepare starts a stretch, and its callback
 * fills the entry in m_Copies that ToPlay and IsReady look up. A change of speed empties the map
 * and starts again from the list.
 */
#include "narration/ReadingSpeed.h"
#include "book/Page.h"
#include "narration/NarrationElement.h"
#include "platform/audio/TimeStretch.h"
#include "platform/core/Debug.h"
#include "platform/data/Reflect.h"

#include <algorithm>

namespace pb {

namespace {
// Every clip registered, for a speed chosen later; pruned as clips go.
std::vector<std::weak_ptr<AudioClip>>& Registered() {
    static std::vector<std::weak_ptr<AudioClip>> s_Clips;
    return s_Clips;
}
} // namespace

void ReadingSpeed::Reflect(TypeBuilder<ReadingSpeed>& t) {
    t.Describe("The reading speed chosen on the title page: 100, 85 or 70 %, at the same pitch")
        .Method("NextSpeed", &ReadingSpeed::NextSpeed, "The title's button: 100, 85, 70, then 100 again");
}
PB_REGISTER_TYPE(ReadingSpeed)

void ReadingSpeed::Awake() {
    BindInstance(g_Inst, this);
    PrepareRegistered();
}

void ReadingSpeed::OnDestroy() {
    ReleaseInstance(g_Inst, this);
    // A stretch that ends after this, but before the members are destroyed, is turned away by the
    // changed number.
    ++*m_Generation;
}

bool ReadingSpeed::IsOffered() { return TimeStretch::IsAvailable(); }

void ReadingSpeed::Register(const AudioClipRef& clip) {
    if (!clip) return;
    auto& all = Registered();
    std::erase_if(all, [](const std::weak_ptr<AudioClip>& w) { return w.expired(); });
    const bool known = std::any_of(all.begin(), all.end(), [&](const auto& w) { return w.lock() == clip; });
    if (!known) all.push_back(clip);
    if (ReadingSpeed* s = g_Inst.Get()) s->Prepare(clip);
}

bool ReadingSpeed::SetPercent(int iPercent) {
    if (std::find(CHOICES.begin(), CHOICES.end(), iPercent) == CHOICES.end()) return false;
    if (iPercent != 100 && !IsOffered()) return false;
    if (iPercent == m_iPercent) return true;
    m_iPercent = iPercent;
    // Must come before PrepareRegistered: Prepare captures the new number, and stretches still
    // running for the old speed then fail the comparison.
    ++*m_Generation;
    m_Copies.clear();
    PrepareRegistered();
    return true;
}

void ReadingSpeed::NextSpeed() {
    auto it = std::find(CHOICES.begin(), CHOICES.end(), m_iPercent);
    // From 70, index 2, the sum is 3 and 3 % 3 gives 0, which is 100 again. Where slower speeds
    // are not offered, SetPercent refuses 85 and the speed stays 100.
    const size_t next = it == CHOICES.end() ? 0 : static_cast<size_t>(it - CHOICES.begin() + 1) % CHOICES.size();
    SetPercent(CHOICES[next]);
}

void ReadingSpeed::PrepareRegistered() {
    for (const auto& w : Registered())
        if (AudioClipRef c = w.lock()) Prepare(c);
}

void ReadingSpeed::Prepare(const AudioClipRef& clip) {
    if (!clip || m_iPercent == 100) return;
    std::erase_if(m_Copies, [](const auto& kv) { return kv.second.original.expired(); });
    auto it = m_Copies.find(clip.get());
    // An entry is kept whether its copy is pending, made or failed, so a failed stretch is not
    // tried again at this speed.
    if (it != m_Copies.end() && it->second.original.lock() == clip) return;
    m_Copies[clip.get()] = Copy{clip, nullptr, false};
    const float speed = static_cast<float>(m_iPercent) / 100.0f;
    const int generation = *m_Generation;
    // Held weakly so that the callback does not keep the counter alive: once the object is gone
    // the lock fails, before any member is touched.
    std::weak_ptr<int> alive = m_Generation;
    const AudioClip* key = clip.get();
    TimeStretch::StretchAsync(clip, speed, [this, alive, generation, key](AudioClipRef copy, const std::string& error) {
        // The book may be gone, or the speed changed, while the copy was made.
        std::shared_ptr<int> g = alive.lock();
        if (!g || *g != generation) return;
        auto found = m_Copies.find(key);
        if (found == m_Copies.end()) return;
        // Set on failure too, or a page would wait forever for a clip that cannot be stretched.
        found->second.done = true;
        found->second.stretched = std::move(copy);
        // The clip then plays at its own speed; the reader still hears it.
        if (!found->second.stretched) Debug::LogWarning("reading speed: " + error + "; it is read at 100 %");
    });
}

AudioClipRef ReadingSpeed::ToPlay(const AudioClipRef& clip) const {
    if (!clip || m_iPercent == 100) return clip;
    auto it = m_Copies.find(clip.get());
    if (it == m_Copies.end() || !it->second.stretched || it->second.original.lock() != clip) return clip;
    return it->second.stretched;
}

bool ReadingSpeed::IsReady(const AudioClipRef& clip) const {
    if (!clip || m_iPercent == 100) return true;
    auto it = m_Copies.find(clip.get());
    return it != m_Copies.end() && it->second.done && it->second.original.lock() == clip;
}

bool ReadingSpeed::ArePageClipsReady(Page& page) {
    if (m_iPercent == 100) return true;
    // The checks do not stop at the first unready clip, so one call starts all the missing copies.
    bool ready = true;
    auto check = [&](const AudioClipRef& c) {
        if (!c || IsReady(c)) return;
        Prepare(c); // a clip that was never registered is made now
        ready = false;
    };
    check(page.m_Narration);
    m_Scratch.clear();
    page.GetGameObject()->GetComponentsInChildren(m_Scratch, true);
    for (NarrationElement* e : m_Scratch) check(e->m_TheSample);
    return ready;
}

int ReadingSpeed::PendingCount() const {
    return static_cast<int>(std::count_if(m_Copies.begin(), m_Copies.end(), [](const auto& kv) { return !kv.second.done; }));
}

} // namespace pb
