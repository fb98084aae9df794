#pragma once

#include <QString>
#include <QStringList>

#include <functional>

// The fallback folder's sound: its audio files in shuffled order, shuffled afresh after each round, played instead
// of the quiet tone when the on-air list has nothing to give. The folder is read again at each round, so files
// added meanwhile join in. Any component that decides what plays next may ask it. GUI thread.
class FallbackSource {
public:
    using Folder = std::function<QString()>;
    // Shuffles a round in place; the default is random.
    using Shuffle = std::function<void(QStringList&)>;

    explicit FallbackSource(Folder folder, Shuffle shuffle = {});

    // Whether a folder is set; it may still hold nothing playable.
    bool configured() const;
    // The next file of the round, or empty when the folder holds none.
    QString next();
    // A file did not play, so that a folder of them all is noticed instead of looped over.
    void failed() { ++m_failures; }
    // Whether every file of the round has failed since the last one that played.
    bool exhausted() const;
    // A file played: failures before it no longer count.
    void played() { m_failures = 0; }

private:
    void refill();

    Folder m_folder;
    Shuffle m_shuffle;
    QStringList m_round;
    int m_roundSize = 0;
    int m_failures = 0;
};
