#pragma once

#include <QString>
#include <QStringList>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "library/id3_tags.h"

// Reads the tags of files ahead on worker threads, one per core, and hands them out in the order they were asked
// for, so that a long import reads the next files while the GUI thread stores the last ones. The workers stay at
// most kAhead files ahead of take(), so a huge import holds little in memory.
// add() and take(): GUI thread. take() waits for the workers when they are behind. Destroying it waits for the
// files in hand and drops the rest.
class TagPrefetch {
public:
    static constexpr size_t kAhead = 256;

    // `readers` 0: as many as the machine has cores.
    explicit TagPrefetch(const TagTextCleaner& cleaner, int readers = 0);
    ~TagPrefetch();
    TagPrefetch(const TagPrefetch&) = delete;
    TagPrefetch& operator=(const TagPrefetch&) = delete;

    void add(const QStringList& paths);
    // The tags of the oldest path not yet taken.
    TagReadResult take();

private:
    void run(TagTextCleaner cleaner);

    struct Item {
        QString path;
        std::optional<TagReadResult> result;
    };

    std::mutex m_mutex;
    std::condition_variable m_readable;  // a file to read, or the end
    std::condition_variable m_taken;     // the oldest file is read, or none is left
    std::deque<Item> m_items;            // from the oldest not taken
    uint64_t m_firstItem = 0;            // the number of m_items.front() since the start
    uint64_t m_nextToRead = 0;           // the number of the next file a worker reads
    bool m_stop = false;
    std::vector<std::thread> m_workers;
};
