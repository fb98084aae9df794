/*
 * Decodes a file once with the engine's decoder in blocks of 4096 frames and hands each block to
 * every consumer in the given order. A set stop flag ends the pass early and leaves `error`
 * untouched, and a decode that never yields a frame is reported.
 */
#include "library/sound_analysis.h"

#include <QFile>

#include <vector>

#include "audio/engine/decoder.h"

using namespace Qt::StringLiterals;

bool analyseSound(const QString& path, std::span<BlockConsumer* const> consumers, QString* error,
                  const std::atomic<bool>* stop) {
    engine::ErrorCode code = engine::ErrorCode::Ok;
    const auto decoder = engine::Decoder::openFile(QFile::encodeName(path).toStdString(), &code);
    if (!decoder) {
        *error = u"файл не открывается как звук ("_s +
                 QString::fromStdString(engine::errorName(static_cast<int>(code))) + u')';
        return false;
    }
    constexpr int kBlockFrames = 4096;
    std::vector<float> block(static_cast<size_t>(kBlockFrames) * engine::kChannels);
    int64_t total = 0;
    for (int got = 0; (got = decoder->read(block.data(), kBlockFrames)) > 0; total += got) {
        // Checked once per block, so a stop takes effect within one block's decode.
        if (stop && stop->load(std::memory_order_relaxed))
            return false;
        for (BlockConsumer* consumer : consumers)
            consumer->consume(block.data(), got);
    }
    if (total == 0) {
        *error = u"в файле нет звука, который можно декодировать"_s;
        return false;
    }
    return true;
}
