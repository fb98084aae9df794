/*
 * Opens a sound from a local path, a byte buffer or a web address through FFmpeg and turns it into
 * 44100 Hz stereo float. Every factory goes through openInput, which opens the container, picks
 * the best audio stream, opens its codec and sets up a resampler. read() takes the frames that
 * decodeMore() produces packet by packet. seek() repositions the container and sets how many
 * frames read() must skip. For web addresses, onInterrupt() bounds each blocking call.
 */
#include "audio/engine/decoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libavutil/time.h>
#include <libswresample/swresample.h>
}

#include <sys/stat.h>
#include <algorithm>
#include <cstring>

namespace engine {

namespace {

// What a web address may carry: sound containers, not whatever a probe makes of a web page.
constexpr char kStreamFormats[] = "mp3,aac,ogg,flac,wav,mov,matroska,asf,hls";
// A parser that finds no frame in what a server sends keeps all of it; this much without sound is no sound stream.
constexpr int64_t kMostBytesWithoutSound = 1 << 20;

}  // namespace

// The caller's bytes, held through a shared pointer, and the offset that both the read and seek
// callbacks below use and move.
struct Decoder::MemorySource {
    std::shared_ptr<const std::vector<uint8_t>> bytes;
    int64_t at = 0;
};

// FFmpeg polls this during blocking calls, and a nonzero return ends the call. openInput reports
// that as Timeout unless m_noSound was set here first.
int Decoder::onInterrupt(void* self) {
    auto* d = static_cast<Decoder*>(self);
    // Called on the reading thread, so the byte count is this thread's own.
    const AVIOContext* io = d->m_timeoutUs > 0 && d->m_format ? d->m_format->pb : nullptr;
    // Only for web addresses: more than 1 MiB read since the last decoded sound gives up and marks
    // the source as carrying no sound.
    if (io && io->bytes_read - d->m_soundAtByte > kMostBytesWithoutSound) {
        d->m_noSound = true;
        return 1;
    }
    // A deadline of zero means none; it is armed for the open, and again after each decoded frame
    // or read of a web address.
    const int64_t deadline = d->m_deadlineUs.load();
    return d->m_interrupted.load() || (d->m_abort && d->m_abort->load()) ||
           (deadline && av_gettime_relative() > deadline);
}

// The stat comes first so that a missing path reports FileOpen and the file size is known; the
// file: prefix makes FFmpeg use its file protocol for the path.
std::unique_ptr<Decoder> Decoder::openFile(const std::string& path, ErrorCode* error) {
    std::unique_ptr<Decoder> d(new Decoder);
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        *error = ErrorCode::FileOpen;
        return nullptr;
    }
    d->m_info.fileSize = st.st_size;
    if (!d->openInput("file:" + path, nullptr, 0, error))
        return nullptr;
    return d;
}

std::unique_ptr<Decoder> Decoder::openUrl(const std::string& url, int timeoutSeconds, ErrorCode* error,
                                          std::shared_ptr<const std::atomic<bool>> abort) {
    std::unique_ptr<Decoder> d(new Decoder);
    d->m_abort = std::move(abort);
    if (!d->openInput(url, nullptr, timeoutSeconds, error))
        return nullptr;
    return d;
}

std::unique_ptr<Decoder> Decoder::openMemory(std::shared_ptr<const std::vector<uint8_t>> bytes, ErrorCode* error) {
    std::unique_ptr<Decoder> d(new Decoder);
    d->m_memory = std::make_unique<MemorySource>(MemorySource{std::move(bytes), 0});
    d->m_info.fileSize = static_cast<int64_t>(d->m_memory->bytes->size());
    // The buffer comes from av_malloc because the I/O context takes it over; the destructor frees
    // it through m_memoryIo.
    constexpr int kBuffer = 32768;
    auto* buffer = static_cast<uint8_t*>(av_malloc(kBuffer));
    // Copies up to size bytes from the offset and advances it. With 40000 bytes, at 32768 and size
    // 32768, it copies 7232; at the end it reports AVERROR_EOF.
    auto read = [](void* opaque, uint8_t* out, int size) -> int {
        auto* m = static_cast<MemorySource*>(opaque);
        const int64_t left = static_cast<int64_t>(m->bytes->size()) - m->at;
        if (left <= 0)
            return AVERROR_EOF;
        const int n = static_cast<int>(std::min<int64_t>(left, size));
        std::memcpy(out, m->bytes->data() + m->at, static_cast<size_t>(n));
        m->at += n;
        return n;
    };
    auto seek = [](void* opaque, int64_t offset, int whence) -> int64_t {
        auto* m = static_cast<MemorySource*>(opaque);
        const auto size = static_cast<int64_t>(m->bytes->size());
        // AVSEEK_SIZE asks only for the total length; AVSEEK_FORCE is cleared so that whence
        // compares as a plain SEEK_SET, SEEK_CUR or SEEK_END.
        if (whence & AVSEEK_SIZE)
            return size;
        whence &= ~AVSEEK_FORCE;
        const int64_t base = whence == SEEK_CUR ? m->at : whence == SEEK_END ? size : 0;
        // A target before the start or past the end fails with -1 and leaves the offset where it
        // was.
        if (base + offset < 0 || base + offset > size)
            return -1;
        m->at = base + offset;
        return m->at;
    };
    // The context is read-only (write flag 0), and openInput gets an empty url because this
    // context replaces it.
    d->m_memoryIo = avio_alloc_context(buffer, kBuffer, 0, d->m_memory.get(), read, nullptr, seek);
    if (!d->m_memoryIo || !d->openInput({}, d->m_memoryIo, 0, error))
        return nullptr;
    return d;
}

bool Decoder::openInput(const std::string& url, AVIOContext* io, int timeoutSeconds, ErrorCode* error) {
    m_format = avformat_alloc_context();
    m_format->interrupt_callback = {&Decoder::onInterrupt, this};
    if (io)
        m_format->pb = io;
    AVDictionary* options = nullptr;
    if (timeoutSeconds > 0) {
        // A web address: whatever the server sends, the open costs bounded time (the deadline, also for a server
        // that keeps sending), bounded memory (the probe limits) and plays only sound formats over web protocols.
        m_timeoutUs = int64_t(timeoutSeconds) * 1000000;
        av_dict_set(&options, "rw_timeout", std::to_string(m_timeoutUs).c_str(), 0);
        av_dict_set(&options, "reconnect", "1", 0);
        av_dict_set(&options, "protocol_whitelist", "http,https,tcp,tls", 0);
        av_dict_set(&options, "format_whitelist", kStreamFormats, 0);
        av_dict_set(&options, "probesize", "262144", 0);
        av_dict_set(&options, "formatprobesize", "65536", 0);
        av_dict_set(&options, "max_redirects", "5", 0);
        m_deadlineUs = av_gettime_relative() + m_timeoutUs;
    }
    const int opened = avformat_open_input(&m_format, io ? nullptr : url.c_str(), nullptr, &options);
    av_dict_free(&options);
    if (opened < 0) {
        m_format = nullptr;  // freed by avformat_open_input
        // Too many bytes without sound gives FileForm, and an interrupt or timeout gives Timeout.
        // A missing or forbidden file, or any web failure other than bad data, gives FileOpen;
        // everything else is FileForm.
        const bool notSound = opened == AVERROR_INVALIDDATA || opened == AVERROR(EINVAL);
        const bool unreachable = opened == AVERROR(ENOENT) || opened == AVERROR(EACCES) || timeoutSeconds > 0;
        *error = m_noSound                                                ? ErrorCode::FileForm
                 : opened == AVERROR_EXIT || opened == AVERROR(ETIMEDOUT) ? ErrorCode::Timeout
                 : !notSound && unreachable                               ? ErrorCode::FileOpen
                                                                          : ErrorCode::FileForm;
        return false;
    }
    if (avformat_find_stream_info(m_format, nullptr) < 0) {
        *error = ErrorCode::FileForm;
        return false;
    }
    m_deadlineUs = 0;
    const AVCodec* codec = nullptr;
    m_stream = av_find_best_stream(m_format, AVMEDIA_TYPE_AUDIO, -1, -1, &codec, 0);
    if (m_stream < 0 || !codec) {
        *error = m_stream == AVERROR_DECODER_NOT_FOUND ? ErrorCode::Codec : ErrorCode::FileForm;
        return false;
    }
    for (unsigned i = 0; i < m_format->nb_streams; ++i)
        if (static_cast<int>(i) != m_stream)
            m_format->streams[i]->discard = AVDISCARD_ALL;
    AVStream* stream = m_format->streams[m_stream];
    m_codec = avcodec_alloc_context3(codec);
    avcodec_parameters_to_context(m_codec, stream->codecpar);
    m_codec->pkt_timebase = stream->time_base;
    if (avcodec_open2(m_codec, codec, nullptr) < 0) {
        *error = ErrorCode::Codec;
        return false;
    }
    AVChannelLayout out = AV_CHANNEL_LAYOUT_STEREO;
    AVChannelLayout in{};
    av_channel_layout_copy(&in, &m_codec->ch_layout);
    // A layout of unspecified order carries only a count, so it is replaced by the default layout
    // for that count, letting the resampler fold it into stereo.
    if (in.order == AV_CHANNEL_ORDER_UNSPEC) {
        const int n = in.nb_channels;
        av_channel_layout_uninit(&in);
        av_channel_layout_default(&in, n);
    }
    // Any sample format, rate and layout becomes interleaved float stereo at kSampleRate; a failed
    // setup reports Format.
    const bool ready = swr_alloc_set_opts2(&m_resampler, &out, AV_SAMPLE_FMT_FLT, kSampleRate, &in, m_codec->sample_fmt,
                                           m_codec->sample_rate, 0, nullptr) == 0 &&
                       swr_init(m_resampler) == 0;
    av_channel_layout_uninit(&in);
    if (!ready) {
        *error = ErrorCode::Format;
        return false;
    }
    m_packet = av_packet_alloc();
    m_frame = av_frame_alloc();
    m_info.sampleRate = m_codec->sample_rate;
    m_info.channels = m_codec->ch_layout.nb_channels;
    m_info.bitRate = m_codec->bit_rate;
    // The duration is in microseconds: 180 s (180,000,000) becomes 7,938,000 frames. An unknown or
    // zero duration leaves -1.
    if (m_format->duration != AV_NOPTS_VALUE && m_format->duration > 0)
        m_info.lengthFrames = av_rescale(m_format->duration, kSampleRate, AV_TIME_BASE);
    return true;
}

Decoder::~Decoder() {
    av_frame_free(&m_frame);
    av_packet_free(&m_packet);
    swr_free(&m_resampler);
    avcodec_free_context(&m_codec);
    avformat_close_input(&m_format);
    if (m_memoryIo) {
        av_freep(&m_memoryIo->buffer);
        avio_context_free(&m_memoryIo);
    }
}

void Decoder::interrupt() {
    m_interrupted = true;
}

// Refills m_pending with one converted block, or returns false at the end or on an error. Whenever
// the codec answers EAGAIN, the next packet is read and sent to it.
bool Decoder::decodeMore() {
    m_pending.clear();
    m_pendingAt = 0;
    while (m_pending.empty()) {
        const int received = avcodec_receive_frame(m_codec, m_frame);
        if (received == 0) {
            // Sound arrived, so the web deadline starts over and the byte count is noted;
            // onInterrupt then measures its limit from this frame.
            if (m_timeoutUs > 0) {
                m_deadlineUs = av_gettime_relative() + m_timeoutUs;
                m_soundAtByte = m_format->pb ? m_format->pb->bytes_read : 0;
            }
            const int capacity = swr_get_out_samples(m_resampler, m_frame->nb_samples);
            m_pending.resize(static_cast<size_t>(capacity) * kChannels);
            auto* out = reinterpret_cast<uint8_t*>(m_pending.data());
            const int n = swr_convert(m_resampler, &out, capacity, const_cast<const uint8_t**>(m_frame->extended_data),
                                      m_frame->nb_samples);
            av_frame_unref(m_frame);
            // The vector shrinks to what was actually converted; a frame that yields nothing
            // leaves it empty, and the loop asks for more.
            m_pending.resize(static_cast<size_t>(std::max(n, 0)) * kChannels);
            continue;
        }
        // The codec is fully drained, which happens only after the null packet sent at the end of
        // input.
        if (received == AVERROR_EOF) {
            // The resampler may still hold a few frames.
            const int capacity = swr_get_out_samples(m_resampler, 0);
            if (capacity > 0) {
                m_pending.resize(static_cast<size_t>(capacity) * kChannels);
                auto* out = reinterpret_cast<uint8_t*>(m_pending.data());
                const int n = swr_convert(m_resampler, &out, capacity, nullptr, 0);
                m_pending.resize(static_cast<size_t>(std::max(n, 0)) * kChannels);
            }
            // m_ended is set only when this last flush yields nothing, so a final partial block is
            // still read first.
            m_ended = m_pending.empty();
            return !m_pending.empty();
        }
        if (received != AVERROR(EAGAIN))
            return false;
        if (m_flushed)
            return false;
        const int r = av_read_frame(m_format, m_packet);
        // At the end of input or on a read error, a null packet puts the codec into draining, so
        // the frames it still holds come out before AVERROR_EOF.
        if (r < 0) {
            avcodec_send_packet(m_codec, nullptr);  // drain the decoder
            m_flushed = true;
            continue;
        }
        // A live stream announced new metadata: the ICY text is kept for takeMetadata, and the
        // flag is cleared so it is taken once.
        if (m_format->event_flags & AVFMT_EVENT_FLAG_METADATA_UPDATED) {
            m_format->event_flags &= ~AVFMT_EVENT_FLAG_METADATA_UPDATED;
            uint8_t* packet = nullptr;
            if (m_format->pb && av_opt_get(m_format->pb, "icy_metadata_packet", AV_OPT_SEARCH_CHILDREN, &packet) >= 0 &&
                packet) {
                m_metadata = reinterpret_cast<const char*>(packet);
                av_free(packet);
            }
        }
        if (m_packet->stream_index == m_stream)
            avcodec_send_packet(m_codec, m_packet);  // a damaged frame is skipped
        av_packet_unref(m_packet);
    }
    return true;
}

// Returns fewer than maxFrames only once the source has ended; after that, every call returns 0
// until a seek.
int Decoder::read(float* out, int maxFrames) {
    // A web stream that gives no sound for its time limit (a stall, or bytes that never decode) ends.
    if (m_timeoutUs > 0)
        m_deadlineUs = av_gettime_relative() + m_timeoutUs;
    int done = 0;
    while (done < maxFrames && !m_ended) {
        if (m_pendingAt >= m_pending.size() && !decodeMore()) {
            m_ended = true;
            break;
        }
        size_t available = (m_pending.size() - m_pendingAt) / kChannels;
        if (m_skipFrames > 0) {
            const auto skip = std::min<int64_t>(m_skipFrames, static_cast<int64_t>(available));
            m_pendingAt += static_cast<size_t>(skip) * kChannels;
            m_skipFrames -= skip;
            continue;
        }
        const size_t n = std::min<size_t>(available, static_cast<size_t>(maxFrames - done));
        std::memcpy(out + static_cast<size_t>(done) * kChannels, m_pending.data() + m_pendingAt,
                    n * kChannels * sizeof(float));
        m_pendingAt += n * kChannels;
        done += static_cast<int>(n);
    }
    return done;
}

// Seeks to the last keyframe at or before the target, then clears the codec, the resampler and the
// pending frames so that no sound from the old position reaches read().
bool Decoder::seek(double seconds) {
    if (!m_format || seconds < 0)
        return false;
    AVStream* stream = m_format->streams[m_stream];
    const int64_t target = av_rescale_q(llround(seconds * AV_TIME_BASE), AV_TIME_BASE_Q, stream->time_base);
    if (av_seek_frame(m_format, m_stream, target, AVSEEK_FLAG_BACKWARD) < 0)
        return false;
    avcodec_flush_buffers(m_codec);
    swr_init(m_resampler);
    m_pending.clear();
    m_pendingAt = 0;
    m_flushed = false;
    m_ended = false;
    // Decoding restarts at the packet before the target; what lies before the target is dropped.
    m_skipFrames = 0;
    int64_t landed = -1;
    // Packets are read until one of the chosen stream has a timestamp, showing where decoding
    // resumes; each one is also sent to the codec.
    while (landed < 0) {
        if (av_read_frame(m_format, m_packet) < 0)
            break;
        if (m_packet->stream_index == m_stream && m_packet->pts != AV_NOPTS_VALUE)
            landed = m_packet->pts;
        if (m_packet->stream_index == m_stream)
            avcodec_send_packet(m_codec, m_packet);
        av_packet_unref(m_packet);
    }
    if (landed >= 0) {
        const double landedSeconds = static_cast<double>(landed) * av_q2d(stream->time_base);
        // Asking for 10.0 s and landing at 9.8 s skips llround(0.2 × 44100) = 8820 frames; without
        // a timestamp, nothing is skipped.
        m_skipFrames = std::max<int64_t>(0, llround((seconds - landedSeconds) * kSampleRate));
    }
    return true;
}

// Returns each new text once: the member is emptied after the move, so later calls report false
// until the stream sends more.
bool Decoder::takeMetadata(std::string* text) {
    if (m_metadata.empty())
        return false;
    *text = std::move(m_metadata);
    m_metadata.clear();
    return true;
}

// Only demuxers present in the linked FFmpeg add their patterns, each preceded by a semicolon.
std::string Decoder::extraExtensions() {
    static const std::pair<const char*, const char*> candidates[] = {
        {"flac", "*.flac"}, {"mov", "*.m4a;*.mp4"}, {"ogg", "*.opus;*.oga"}, {"aac", "*.aac"},
        {"asf", "*.wma"},   {"ape", "*.ape"},       {"wv", "*.wv"},          {"mpc", "*.mpc"},
    };
    std::string list;
    for (const auto& [demuxer, extensions] : candidates)
        if (av_find_input_format(demuxer))
            list += std::string(";") + extensions;
    return list;
}

}  // namespace engine
