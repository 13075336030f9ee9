#pragma once
#include "Recipe.h"
#include "platform/audio/AudioClip.h"
#include "platform/data/ContentErrors.h"

#include <string>

namespace pb::sfx {

// The file side of the tool: a recipe read from its file, and a rendered
// sound written so that a failed run never leaves half a file behind.
class SoundFile {
public:
    static bool ReadText(const std::string& path, std::string& text, std::string& error);
    static bool LoadRecipe(const std::string& path, Recipe& recipe, ContentErrors& errors);
    // Ogg Vorbis when the path ends ".ogg", else 16-bit PCM WAV.
    static bool Write(const std::string& path, const DecodedAudio& audio, std::string& error);
    // WAV or Ogg Vorbis.
    static bool Read(const std::string& path, DecodedAudio& audio, std::string& error);
};

} // namespace pb::sfx
