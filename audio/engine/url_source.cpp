#include "audio/engine/url_source.h"

#include <utility>

namespace engine {

UrlSource::UrlSource(std::string url, int timeoutSeconds) : m_url(std::move(url)), m_timeoutSeconds(timeoutSeconds) {
    m_info.lengthFrames = -1;
}

int UrlSource::read(float* out, int maxFrames) {
    if (!m_tried) {
        m_tried = true;
        m_decoder = Decoder::openUrl(m_url, m_timeoutSeconds, &m_failure, m_abort);
        if (!m_decoder)
            return 0;
        m_info = m_decoder->info();
        m_infoNew = true;
    }
    if (!m_decoder)
        return 0;
    const int got = m_decoder->read(out, maxFrames);
    // A stream that opens and then gives not one frame was no sound stream; one that stops later has ended.
    if (got == 0 && !m_sounded)
        m_failure = ErrorCode::FileForm;
    m_sounded = m_sounded || got > 0;
    return got;
}

bool UrlSource::takeInfo(SourceInfo* info) {
    if (!m_infoNew)
        return false;
    m_infoNew = false;
    *info = m_info;
    return true;
}

}  // namespace engine
