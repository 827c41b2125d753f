#include "audio/vorbis_decoder.hpp"

#define OV_EXCLUDE_STATIC_CALLBACKS
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fmt/core.h>

namespace orvel::audio {

namespace {

// A seekable read cursor over the bytes, for the decoder's callbacks.
struct MemoryStream {
    std::span<const std::byte> bytes;
    std::size_t offset = 0;
};

std::size_t read_memory(void* into, std::size_t size, std::size_t count, void* source) {
    auto& stream = *static_cast<MemoryStream*>(source);
    if (size == 0) return 0;
    const std::size_t items = std::min(count, (stream.bytes.size() - stream.offset) / size);
    if (items == 0) return 0;
    std::memcpy(into, stream.bytes.data() + stream.offset, items * size);
    stream.offset += items * size;
    return items;
}

int seek_memory(void* source, ogg_int64_t offset, int whence) {
    auto& stream = *static_cast<MemoryStream*>(source);
    ogg_int64_t base = 0;
    switch (whence) {
    case SEEK_SET: base = 0; break;
    case SEEK_CUR: base = static_cast<ogg_int64_t>(stream.offset); break;
    case SEEK_END: base = static_cast<ogg_int64_t>(stream.bytes.size()); break;
    default: return -1;
    }
    const ogg_int64_t target = base + offset;
    if (target < 0 || target > static_cast<ogg_int64_t>(stream.bytes.size())) return -1;
    stream.offset = static_cast<std::size_t>(target);
    return 0;
}

long tell_memory(void* source) { return static_cast<long>(static_cast<MemoryStream*>(source)->offset); }

} // namespace

// Heap-held: the decoder's structure points into itself and at the stream.
struct VorbisDecoder::State {
    MemoryStream stream;
    OggVorbis_File file{};
    bool open = false;
    int link = 0;
    // Decoded samples not handed out yet: the decoder keeps them valid until
    // its next call.
    float** pending = nullptr;
    std::size_t pending_frames = 0;
    std::size_t pending_offset = 0;
    bool ended = false;
    bool finished = false; // ended at the stream's own end, not at damage

    State() = default;
    State(const State&) = delete;
    State& operator=(const State&) = delete;
    ~State() {
        if (open) ov_clear(&file);
    }
};

std::string_view vorbis_error_name(int code) noexcept {
    switch (code) {
    case OV_FALSE: return "no data available";
    case OV_EOF: return "unexpected end of stream";
    case OV_HOLE: return "data missing from the stream";
    case OV_EREAD: return "read error";
    case OV_EFAULT: return "internal decoder fault";
    case OV_EIMPL: return "feature not supported";
    case OV_EINVAL: return "invalid argument";
    case OV_ENOTVORBIS: return "not an Ogg Vorbis stream";
    case OV_EBADHEADER: return "invalid Vorbis header";
    case OV_EVERSION: return "unsupported Vorbis version";
    case OV_ENOTAUDIO: return "not audio data";
    case OV_EBADPACKET: return "invalid packet";
    case OV_EBADLINK: return "corrupt link in the stream";
    case OV_ENOSEEK: return "stream is not seekable";
    default: return "unknown decoder error";
    }
}

std::expected<VorbisDecoder, AudioError> VorbisDecoder::open(std::span<const std::byte> ogg) {
    auto state = std::make_unique<State>();
    state->stream.bytes = ogg;
    const ov_callbacks callbacks{read_memory, seek_memory, nullptr, tell_memory};
    if (const int result = ov_open_callbacks(&state->stream, &state->file, nullptr, 0, callbacks); result < 0)
        return std::unexpected(AudioError::cannot_play(vorbis_error_name(result)));
    state->open = true;

    const vorbis_info* info = ov_info(&state->file, -1);
    if (info == nullptr || info->channels < 1 || info->rate < 1)
        return std::unexpected(AudioError::cannot_play("the stream declares no channels or no sample rate"));

    // Decode the first packet now: bytes that merely look like a stream fail here.
    const long first = ov_read_float(&state->file, &state->pending, 4096, &state->link);
    if (first < 0)
        return std::unexpected(AudioError::cannot_play(
            fmt::format("cannot decode the first audio packet: {}", vorbis_error_name(static_cast<int>(first)))));
    if (first == 0) return std::unexpected(AudioError::cannot_play("the stream holds no audio"));
    // The length comes from the last page's position. Without one the clock
    // would hold the position at zero: the music would play under a still
    // picture.
    const ogg_int64_t total = ov_pcm_total(&state->file, -1);
    if (total <= 0) return std::unexpected(AudioError::cannot_play("the stream's length cannot be read"));

    // The decoder's working memory grows to what its largest packets need the
    // first time it meets them: meeting them here, in the first second, keeps
    // that growth off the output thread. Then back to the first packet.
    for (long warmed = first; warmed < info->rate;) {
        const long got = ov_read_float(&state->file, &state->pending, 4096, &state->link);
        if (got <= 0) break;
        warmed += got;
    }
    if (const int result = ov_pcm_seek(&state->file, 0); result < 0)
        return std::unexpected(AudioError::cannot_play(vorbis_error_name(result)));
    const long again = ov_read_float(&state->file, &state->pending, 4096, &state->link);
    if (again <= 0) return std::unexpected(AudioError::cannot_play("the stream does not decode again from its start"));
    state->pending_frames = static_cast<std::size_t>(again);

    VorbisDecoder decoder(std::move(state));
    decoder.rate_ = static_cast<unsigned>(info->rate);
    decoder.channels_ = static_cast<unsigned>(info->channels);
    decoder.length_frames_ = total;
    return decoder;
}

VorbisDecoder::VorbisDecoder(std::unique_ptr<State> state) noexcept : state_(std::move(state)) {}
VorbisDecoder::VorbisDecoder(VorbisDecoder&&) noexcept = default;
VorbisDecoder& VorbisDecoder::operator=(VorbisDecoder&&) noexcept = default;
VorbisDecoder::~VorbisDecoder() = default;

bool VorbisDecoder::finished() const noexcept { return state_->finished; }

std::size_t VorbisDecoder::read(std::span<float> out) noexcept {
    State& s = *state_;
    const std::size_t wanted = out.size() / channels_;
    std::size_t done = 0;
    while (done < wanted && !s.ended) {
        if (s.pending_offset == s.pending_frames) {
            int link = s.link;
            const long got = ov_read_float(&s.file, &s.pending, 4096, &link);
            if (got == OV_HOLE) continue; // a gap in the data: carry on after it
            const vorbis_info* info = got > 0 ? ov_info(&s.file, link) : nullptr;
            // A chained stream whose next link changes the layout ends here:
            // the output was set up for the first one.
            if (got <= 0 || info == nullptr || static_cast<unsigned>(info->channels) != channels_ ||
                static_cast<unsigned>(info->rate) != rate_) {
                s.ended = true;
                s.finished = got == 0;
                break;
            }
            s.link = link;
            s.pending_frames = static_cast<std::size_t>(got);
            s.pending_offset = 0;
        }
        const std::size_t take = std::min(wanted - done, s.pending_frames - s.pending_offset);
        float* frame = out.data() + done * channels_;
        for (std::size_t i = 0; i < take; ++i) {
            for (unsigned c = 0; c < channels_; ++c) *frame++ = s.pending[c][s.pending_offset + i];
        }
        s.pending_offset += take;
        done += take;
    }
    return done;
}

} // namespace orvel::audio
