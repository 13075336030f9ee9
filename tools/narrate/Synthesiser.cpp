/*
 * Hands speaking and version requests to Festival or Espeak by the name in the voice settings, and
 * puts those settings into a line of text.
 */
#include "Synthesiser.h"
#include "Espeak.h"
#include "Festival.h"

#include <cmath>

namespace pb::narrate {

std::string VoiceSettings::Describe() const {
    std::string s = synthesiser + " voice " + voice + ", rate " + std::to_string(rate) + ", pitch " +
                    std::to_string(pitch);
    // These three do nothing to a festival voice, so changing them leaves its line as it was.
    if (!IsFestival())
        s += ", range " + std::to_string(range) + ", word gap " + std::to_string(wordGap) + ", volume " +
             std::to_string(volume);
    // Rounded, not cut: 0.35 as a float is a little low and could otherwise come out as 349.
    return s + ", tail " + std::to_string(static_cast<int>(std::lround(tailSeconds * 1000))) + " ms";
}

bool Synthesiser::SpeakAll(const std::vector<std::string>& texts, const VoiceSettings& voice, const Lexicon& lexicon,
                           int jobs, std::vector<Speech>& out, std::string& error) {
    if (voice.synthesiser == VoiceSettings::FESTIVAL) return Festival::SpeakAll(texts, voice, lexicon, jobs, out, error);
    if (voice.synthesiser != VoiceSettings::ESPEAK) {
        error = "no synthesiser \"" + voice.synthesiser + "\": choose \"festival\" or \"espeak-ng\"";
        return false;
    }
    // Sized first, so that out[i] belongs to texts[i]. The texts are spoken one after another
    // here, whatever `jobs` is.
    out.assign(texts.size(), Speech{});
    for (size_t i = 0; i < texts.size(); ++i)
        if (!Espeak::Get().Speak(texts[i], voice, lexicon, out[i], error)) return false;
    return true;
}

std::string Synthesiser::Version(const VoiceSettings& voice) {
    if (voice.synthesiser == VoiceSettings::FESTIVAL) return Festival::Version();
    return Espeak::Get().Version();
}

} // namespace pb::narrate
