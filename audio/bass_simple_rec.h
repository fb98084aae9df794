#pragma once

#include <QString>
#include <QStringList>

#include <atomic>
#include <memory>

#include "audio/audio_result.h"

class Prompt;
class TBassSimple;

namespace engine {
class CaptureDevice;
class EncoderProcess;
class Engine;
}  // namespace engine

// The recorder: what a capture device hears, or what a playing player plays, encoded to an MP3 file by the
// external lame. Type 1 encodes with
// lame's standard preset; type 0 first asks for the bit rate (cancelling starts nothing). A start that fails says
// why. GUI thread.
class TBassSimpleRec {
public:
    explicit TBassSimpleRec(Prompt& prompt);
    ~TBassSimpleRec();
    TBassSimpleRec(const TBassSimpleRec&) = delete;
    TBassSimpleRec& operator=(const TBassSimpleRec&) = delete;

    // The capture device to record from, an index into RecordDevices; counting on past the last starts again
    // at the first.
    int Device() const { return m_device; }
    void setDevice(int device) { m_device = device; }
    // The names of the capture devices, in device order, as found by the last start.
    const QStringList& RecordDevices() const { return m_devices; }
    bool Recording() const { return m_recording; }

    AudioResult StartRecordByDevice(const QString& filename, int typeenc);
    // Records the player's channel, which must be playing; after it ends, silence follows until StopRecord.
    AudioResult StartRecordByBass(TBassSimple* player, const QString& filename, int typeenc);
    void StopRecord();
    // Frames captured since the recording started (any thread).
    qint64 framesRecorded() const { return m_frames.load(); }

private:
    void InitRecording();
    AudioResult StartEncoder(const QString& filename, int typeenc);

    Prompt& m_prompt;
    std::unique_ptr<engine::EncoderProcess> m_encoder;
    std::unique_ptr<engine::CaptureDevice> m_capture;
    engine::Engine* m_tapped = nullptr;  // the engine whose recorder feed is ours
    std::atomic<qint64> m_frames{0};
    QStringList m_devices;
    int m_device = -1;
    bool m_recording = false;
};
