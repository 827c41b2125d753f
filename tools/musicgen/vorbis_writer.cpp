/*
 * Encodes a stereo buffer to an Ogg Vorbis file using libvorbis and libogg. write_ogg_vorbis opens
 * the file before building the encoder, then writes the three header packets flushed onto their
 * own pages. It feeds audio in kChunk-frame blocks, pumping finished packets out to pages after
 * each block. Finally it signals end of stream and flushes what remains. OggFile owns the FILE
 * handle and counts written bytes, while Encoder owns the codec state. Both are RAII, so an
 * exception at any step releases them in reverse order of construction.
 */
#include "vorbis_writer.hpp"

#include <vorbis/codec.h>
#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cstdio>
#include <stdexcept>

namespace musicgen {

namespace {

// Frames per analysis buffer; the last chunk may be shorter.
constexpr std::size_t kChunk = 1024;

class OggFile {
public:
    // Throws straight away on a failed open, so no encoder state is ever built for it.
    explicit OggFile(const std::string& path) : f_(std::fopen(path.c_str(), "wb")) {
        if (f_ == nullptr) throw std::runtime_error("cannot open " + path + " for writing");
    }
    OggFile(const OggFile&) = delete;
    OggFile& operator=(const OggFile&) = delete;
    ~OggFile() {
        if (f_ != nullptr) std::fclose(f_);
    }

    void write(const ogg_page& page) {
        put(page.header, page.header_len);
        put(page.body, page.body_len);
    }

    // Nulls f_ before fclose so the destructor will not close the handle again, even when fclose
    // fails and this throws.
    std::size_t close() {
        std::FILE* f = f_;
        f_ = nullptr;
        if (std::fclose(f) != 0) throw std::runtime_error("error closing output file");
        return bytes_;
    }

private:
    // Throws when fwrite stores fewer bytes than asked. bytes_ grows only after a complete write.
    void put(const unsigned char* data, long len) {
        const auto n = static_cast<std::size_t>(len);
        if (std::fwrite(data, 1, n, f_) != n) throw std::runtime_error("short write");
        bytes_ += n;
    }

    std::FILE* f_;
    std::size_t bytes_ = 0;
};

// Owns the libvorbis/libogg state and frees it in reverse order.
struct Encoder {
    vorbis_info vi{};
    vorbis_comment vc{};
    vorbis_dsp_state vd{};
    vorbis_block vb{};
    ogg_stream_state os{};

    explicit Encoder(const EncodeSettings& s) {
        vorbis_info_init(&vi);
        // Two channels at kSampleRate in VBR mode. On rejection only vi has been initialised, and
        // the destructor does not run for a throwing constructor, so vi is cleared here.
        if (vorbis_encode_init_vbr(&vi, 2, kSampleRate, s.quality) != 0) {
            vorbis_info_clear(&vi);
            throw std::runtime_error("vorbis encoder rejected the settings");
        }
        // Comments stay empty: only the library's vendor string is written.
        vorbis_comment_init(&vc);
        vorbis_analysis_init(&vd, &vi);
        vorbis_block_init(&vd, &vb);
        ogg_stream_init(&os, s.serial);
    }
    Encoder(const Encoder&) = delete;
    Encoder& operator=(const Encoder&) = delete;
    ~Encoder() {
        ogg_stream_clear(&os);
        vorbis_block_clear(&vb);
        vorbis_dsp_clear(&vd);
        vorbis_comment_clear(&vc);
        vorbis_info_clear(&vi);
    }

    void write_headers(OggFile& file) {
        ogg_packet id;
        ogg_packet comments;
        ogg_packet books;
        // Produces the identification, comment and codebook header packets, in that order.
        vorbis_analysis_headerout(&vd, &vc, &id, &comments, &books);
        ogg_stream_packetin(&os, &id);
        ogg_stream_packetin(&os, &comments);
        ogg_stream_packetin(&os, &books);
        // Audio must start on a fresh page.
        ogg_page page;
        while (ogg_stream_flush(&os, &page) != 0) file.write(page);
    }

    // Moves every finished block through the bitrate manager into pages.
    void pump(OggFile& file) {
        ogg_packet packet;
        ogg_page page;
        // blockout returns 1 while a full block is ready. Analysis with a null packet hands the
        // block to the bitrate manager, which may release zero or more packets.
        while (vorbis_analysis_blockout(&vd, &vb) == 1) {
            vorbis_analysis(&vb, nullptr);
            vorbis_bitrate_addblock(&vb);
            while (vorbis_bitrate_flushpacket(&vd, &packet) != 0) {
                ogg_stream_packetin(&os, &packet);
                while (ogg_stream_pageout(&os, &page) != 0) file.write(page);
            }
        }
    }

    void finish(OggFile& file) {
        // Writing 0 frames marks end of stream, so pump drains the last partial block and the
        // final packet.
        vorbis_analysis_wrote(&vd, 0);
        pump(file);
        ogg_page page;
        while (ogg_stream_flush(&os, &page) != 0) file.write(page);
    }
};

} // namespace

std::size_t write_ogg_vorbis(const std::string& path, const Stereo& audio, const EncodeSettings& settings) {
    OggFile file(path);
    Encoder enc(settings);
    enc.write_headers(file);
    for (std::size_t pos = 0; pos < audio.frames(); pos += kChunk) {
        const std::size_t n = std::min(kChunk, audio.frames() - pos);
        // Returns one float array per channel with room for n frames: buf[0] receives left and
        // buf[1] right.
        float** buf = vorbis_analysis_buffer(&enc.vd, static_cast<int>(n));
        std::copy_n(audio.left.begin() + static_cast<std::ptrdiff_t>(pos), n, buf[0]);
        std::copy_n(audio.right.begin() + static_cast<std::ptrdiff_t>(pos), n, buf[1]);
        vorbis_analysis_wrote(&enc.vd, static_cast<int>(n));
        enc.pump(file);
    }
    enc.finish(file);
    // Closing explicitly lets an fclose failure reach the caller as an exception, and returns the
    // total byte count.
    return file.close();
}

} // namespace musicgen
