/*
 * Turns interleaved float samples into a complete Ogg Vorbis stream in memory. Three header
 * packets go out first, then the samples pass in chunks through libvorbis' analysis, whose packets
 * libogg gathers into pages that are appended to the output string. One stack object holds the
 * codec and container state, so every return releases it. The loop runs until a page marked as the
 * stream's last has been written.
 */
#include "VorbisEncoder.h"

#include <vorbis/vorbisenc.h>

#include <algorithm>

namespace pb::tools {

namespace {

// Everything libvorbis allocates for one stream, released whatever happens.
struct Stream {
    vorbis_info info;
    vorbis_comment comment;
    vorbis_dsp_state dsp;
    vorbis_block block;
    ogg_stream_state ogg;
    // Set once dsp and block are initialised; if the encoder refuses the settings, the destructor
    // must leave both alone.
    bool dspReady = false;
    Stream() {
        vorbis_info_init(&info);
        vorbis_comment_init(&comment);
        ogg_stream_init(&ogg, 0x7062); // fixed: the same samples give the same bytes
    }
    ~Stream() {
        ogg_stream_clear(&ogg);
        if (dspReady) {
            vorbis_block_clear(&block);
            vorbis_dsp_clear(&dsp);
        }
        vorbis_comment_clear(&comment);
        vorbis_info_clear(&info);
    }
};

// The page only points into the stream's own buffers, so it is copied before the next libogg call
// can reuse them.
void Append(std::string& out, const ogg_page& page) {
    out.append(reinterpret_cast<const char*>(page.header), static_cast<size_t>(page.header_len));
    out.append(reinterpret_cast<const char*>(page.body), static_cast<size_t>(page.body_len));
}

} // namespace

bool VorbisEncoder::Encode(const DecodedAudio& pcm, float quality, std::string& bytes, std::string& error) {
    bytes.clear();
    if (pcm.channels != 1 && pcm.channels != 2) {
        error = "only mono and stereo can be encoded";
        return false;
    }
    Stream s;
    if (vorbis_encode_init_vbr(&s.info, pcm.channels, pcm.sampleRate, quality) != 0) {
        error = "the Vorbis encoder refuses " + std::to_string(pcm.sampleRate) + " Hz";
        return false;
    }
    vorbis_analysis_init(&s.dsp, &s.info);
    vorbis_block_init(&s.dsp, &s.block);
    s.dspReady = true;

    ogg_packet id, comments, codebooks;
    vorbis_analysis_headerout(&s.dsp, &s.comment, &id, &comments, &codebooks);
    ogg_stream_packetin(&s.ogg, &id);
    ogg_stream_packetin(&s.ogg, &comments);
    ogg_stream_packetin(&s.ogg, &codebooks);
    ogg_page page;
    // The headers on pages of their own, so audio starts on a fresh page.
    while (ogg_stream_flush(&s.ogg, &page) != 0) Append(bytes, page);

    // A trailing partial frame is dropped: 7 stereo samples make 3 frames.
    const size_t frames = pcm.samples.size() / static_cast<size_t>(pcm.channels);
    constexpr size_t CHUNK = 4096;
    size_t done = 0;
    bool ended = false;
    while (!ended) {
        // 10000 frames go in as 4096, 4096 and 1808; the next pass has n = 0 and signals the end.
        // Empty input gets there at once.
        const size_t n = std::min(CHUNK, frames - done);
        if (n > 0) {
            float** buffer = vorbis_analysis_buffer(&s.dsp, static_cast<int>(n));
            for (size_t i = 0; i < n; ++i)
                for (int c = 0; c < pcm.channels; ++c)
                    buffer[c][i] = pcm.samples[(done + i) * static_cast<size_t>(pcm.channels) + static_cast<size_t>(c)];
            vorbis_analysis_wrote(&s.dsp, static_cast<int>(n));
            done += n;
        } else {
            vorbis_analysis_wrote(&s.dsp, 0); // the end of the stream
        }
        while (vorbis_analysis_blockout(&s.dsp, &s.block) == 1) {
            // No packet is taken here, because the bitrate calls below hand it out.
            vorbis_analysis(&s.block, nullptr);
            vorbis_bitrate_addblock(&s.block);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&s.dsp, &packet) == 1) {
                ogg_stream_packetin(&s.ogg, &packet);
                while (ogg_stream_pageout(&s.ogg, &page) != 0) {
                    Append(bytes, page);
                    if (ogg_page_eos(&page)) ended = true;
                }
            }
        }
        // After the end is signalled no more input comes, so whatever libogg still holds is forced
        // out; without a last page the loop would never finish.
        if (n == 0 && !ended) {
            while (ogg_stream_flush(&s.ogg, &page) != 0) {
                Append(bytes, page);
                if (ogg_page_eos(&page)) ended = true;
            }
            if (!ended) {
                error = "the Vorbis encoder did not end its stream";
                // Pages already appended stay in bytes on this failure.
                return false;
            }
        }
    }
    return true;
}

} // namespace pb::tools
