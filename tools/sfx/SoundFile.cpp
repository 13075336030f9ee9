/*
 * Moves recipes and sounds between disk and memory. ReadText loads a whole file; LoadRecipe hands
 * that text to the recipe parser, and Read hands the same kind of bytes to the audio decoder.
 * Write encodes in memory, fills a temporary file and renames it over the target. Failures come
 * back as false with a message.
 */
#include "SoundFile.h"
#include "audio/VorbisEncoder.h"

#include "RecipeParser.h"
#include "WavEncoder.h"
#include "platform/audio/detail/AudioDecoder.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace pb::sfx {

bool SoundFile::ReadText(const std::string& path, std::string& text, std::string& error) {
    // Binary mode keeps the bytes unchanged, which matters because Read loads audio through here
    // too.
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot open the file";
        return false;
    }
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

bool SoundFile::LoadRecipe(const std::string& path, Recipe& recipe, ContentErrors& errors) {
    std::string text, error;
    if (!ReadText(path, text, error)) {
        errors.Add(path, "", error);
        return false;
    }
    return RecipeParser::Parse(text, path, recipe, errors);
}

bool SoundFile::Write(const std::string& path, const DecodedAudio& audio, std::string& error) {
    namespace fs = std::filesystem;
    const fs::path out(path);
    std::error_code ec;
    if (out.has_parent_path()) fs::create_directories(out.parent_path(), ec);
    // Kept in the target's own directory ("a.wav" becomes "a.wav.part"), so the rename needn't
    // cross file systems.
    const fs::path tmp = out.string() + ".part";
    {
        // The enclosing block closes the stream, flushing it, before the rename.
        std::ofstream f(tmp, std::ios::binary | std::ios::trunc);
        std::string bytes;
        // The match is case-sensitive: ".OGG" gets WAV bytes.
        const bool ogg = out.extension() == ".ogg";
        if (ogg && !tools::VorbisEncoder::Encode(audio, tools::VorbisEncoder::MUSIC, bytes, error)) return false;
        if (!ogg) bytes = WavEncoder::Encode16(audio);
        f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (!f) {
            error = "cannot write " + tmp.string();
            return false;
        }
    }
    fs::rename(tmp, out, ec);
    if (ec) {
        error = "cannot move " + tmp.string() + " into place: " + ec.message();
        return false;
    }
    return true;
}

bool SoundFile::Read(const std::string& path, DecodedAudio& audio, std::string& error) {
    std::string bytes;
    if (!ReadText(path, bytes, error)) return false;
    const auto* p = reinterpret_cast<const uint8_t*>(bytes.data());
    return AudioDecoder::Decode(std::span<const uint8_t>(p, bytes.size()), audio, error);
}

} // namespace pb::sfx
