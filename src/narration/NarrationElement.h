#pragma once
#include "platform/audio/AudioClip.h"
#include "platform/core/Behaviour.h"
#include <string>
#include <vector>

namespace pb {

// One narrated passage: its recording, its printed text (words separated by
// single spaces) and the time each word starts in the recording.
class NarrationElement : public Behaviour {
public:
    static void Reflect(TypeBuilder<NarrationElement>& t);
    void Awake() override;

    // Authored.
    AudioClipRef m_TheSample;
    std::string m_TheText;
    std::vector<float> m_WordStartTimes;
};

} // namespace pb
