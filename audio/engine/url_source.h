#pragma once

#include <atomic>
#include <memory>
#include <string>

#include "audio/engine/decoder.h"

namespace engine {

// A web address as a channel's source, opened on the channel's decoder thread at its first read, so whoever makes
// the channel never waits for the server. Until it is open it is a live stream of unknown form. When the address
// cannot be opened, or opens but gives no sound, that read gives nothing and failure() says why. Decoder thread,
// except interrupt(), which any thread may call.
class UrlSource : public SoundSource {
public:
    UrlSource(std::string url, int timeoutSeconds);

    const SourceInfo& info() const override { return m_info; }
    int read(float* out, int maxFrames) override;
    bool seek(double) override { return false; }
    void interrupt() override { *m_abort = true; }
    bool takeMetadata(std::string* text) override { return m_decoder && m_decoder->takeMetadata(text); }
    bool takeInfo(SourceInfo* info) override;
    ErrorCode failure() const override { return m_failure; }

private:
    std::string m_url;
    int m_timeoutSeconds;
    std::shared_ptr<std::atomic<bool>> m_abort = std::make_shared<std::atomic<bool>>(false);
    std::unique_ptr<Decoder> m_decoder;
    SourceInfo m_info;
    bool m_tried = false;
    bool m_infoNew = false;
    bool m_sounded = false;
    ErrorCode m_failure = ErrorCode::Ok;
};

}  // namespace engine
