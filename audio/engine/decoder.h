#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "audio/engine/audio_error.h"
#include "audio/engine/sound_source.h"

struct AVFormatContext;
struct AVCodecContext;
struct SwrContext;
struct AVPacket;
struct AVFrame;
struct AVIOContext;

namespace engine {

// Everything the engine plays is 44100 Hz stereo float, whatever the source was.
constexpr int kSampleRate = 44100;
constexpr int kChannels = 2;

struct SourceInfo {
    int sampleRate = 0;         // of the source
    int channels = 0;           // of the source
    int64_t lengthFrames = -1;  // at 44100 Hz; -1 when unknown (live streams)
    int64_t fileSize = -1;      // bytes; -1 when there is no file
    int64_t bitRate = 0;        // bits per second of the coded frames (tags not counted); 0 when unknown
};

// One source decoded with FFmpeg and converted to 44100 Hz stereo float. One thread at a time, except
// interrupt(), which any thread may call to end a blocking read.
class Decoder : public SoundSource {
public:
    static std::unique_ptr<Decoder> openFile(const std::string& path, ErrorCode* error);
    static std::unique_ptr<Decoder> openMemory(std::shared_ptr<const std::vector<uint8_t>> bytes, ErrorCode* error);
    // http and https; gives up after `timeoutSeconds` without an answer or, once open, without sound, after a
    // megabyte without sound, or as soon as `abort` is set (any thread), then or at any later read.
    static std::unique_ptr<Decoder> openUrl(const std::string& url, int timeoutSeconds, ErrorCode* error,
                                            std::shared_ptr<const std::atomic<bool>> abort = nullptr);
    ~Decoder() override;
    Decoder(const Decoder&) = delete;
    Decoder& operator=(const Decoder&) = delete;

    const SourceInfo& info() const override { return m_info; }
    int read(float* out, int maxFrames) override;
    bool seek(double seconds) override;
    void interrupt() override;
    // A live stream's metadata text ("StreamTitle='…';"), when it changed since the last call.
    bool takeMetadata(std::string* text) override;

    // File extensions FFmpeg can open here beyond the usual ones (";*.flac;*.m4a…").
    static std::string extraExtensions();

private:
    Decoder() = default;
    bool openInput(const std::string& url, AVIOContext* io, int timeoutSeconds, ErrorCode* error);
    bool decodeMore();
    static int onInterrupt(void* self);

    AVFormatContext* m_format = nullptr;
    AVCodecContext* m_codec = nullptr;
    SwrContext* m_resampler = nullptr;
    AVPacket* m_packet = nullptr;
    AVFrame* m_frame = nullptr;
    AVIOContext* m_memoryIo = nullptr;
    struct MemorySource;
    std::unique_ptr<MemorySource> m_memory;
    int m_stream = -1;
    bool m_flushed = false;
    bool m_ended = false;
    int64_t m_skipFrames = 0;      // after a seek: frames before the target
    std::vector<float> m_pending;  // converted frames not yet read
    size_t m_pendingAt = 0;
    std::string m_metadata;
    SourceInfo m_info;
    std::atomic<bool> m_interrupted{false};
    std::shared_ptr<const std::atomic<bool>> m_abort;
    std::atomic<int64_t> m_deadlineUs{0};
    int64_t m_timeoutUs = 0;    // web addresses: the longest wait for an answer or for sound
    int64_t m_soundAtByte = 0;  // web addresses: bytes read when sound last came
    bool m_noSound = false;     // given up: too many bytes without sound
};

}  // namespace engine
