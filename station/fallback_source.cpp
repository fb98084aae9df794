/*
 * Hands out the fallback folder's files one at a time. When the current round runs out, it rereads
 * the folder and shuffles again. Failures are counted against the size of the last round, so a
 * folder where nothing plays can be detected.
 */
#include "station/fallback_source.h"

#include <QDir>
#include <QRandomGenerator>

#include <algorithm>
#include <utility>

using namespace Qt::StringLiterals;

FallbackSource::FallbackSource(Folder folder, Shuffle shuffle)
    : m_folder(std::move(folder)), m_shuffle(std::move(shuffle)) {
    if (!m_shuffle)
        m_shuffle = [](QStringList& files) { std::shuffle(files.begin(), files.end(), *QRandomGenerator::global()); };
}

bool FallbackSource::configured() const {
    return !m_folder().trimmed().isEmpty();
}

void FallbackSource::refill() {
    const QString folder = m_folder().trimmed();
    m_round.clear();
    if (!folder.isEmpty()) {
        const QDir dir(folder);
        // Only these extensions are read, and only from readable regular files. They are sorted by
        // name before shuffling, so an injected shuffle always sees the same order.
        const QStringList patterns{u"*.mp3"_s, u"*.ogg"_s, u"*.flac"_s, u"*.wav"_s, u"*.m4a"_s, u"*.opus"_s};
        for (const QString& name : dir.entryList(patterns, QDir::Files | QDir::Readable, QDir::Name))
            m_round << dir.filePath(name);
    }
    // The size is recorded before any file is taken, so exhausted() compares against the full
    // round.
    m_roundSize = static_cast<int>(m_round.size());
    m_shuffle(m_round);
}

QString FallbackSource::next() {
    if (m_round.isEmpty())
        refill();
    // If the list is still empty after a refill, the folder has no matching file.
    return m_round.isEmpty() ? QString() : m_round.takeFirst();
}

bool FallbackSource::exhausted() const {
    // Example: with a 3-file round, 3 failures means exhausted. An empty round counts as size 1.
    // Zero failures never count as exhausted.
    return m_failures > 0 && m_failures >= std::max(m_roundSize, 1);
}
