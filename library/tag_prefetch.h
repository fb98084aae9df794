#pragma once

#include <QString>
#include <QStringList>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>

#include "library/id3_tags.h"

// Reads the tags of files ahead on a worker thread, in the order they were asked for, so that a long import
// reads the next files while the GUI thread stores the last ones.
// add() and take(): GUI thread. take() waits for the worker when it is behind. Destroying it waits for the file
// in hand and drops the rest.
class TagPrefetch {
public:
    explicit TagPrefetch(TagTextCleaner cleaner);
    ~TagPrefetch();
    TagPrefetch(const TagPrefetch&) = delete;
    TagPrefetch& operator=(const TagPrefetch&) = delete;

    void add(const QStringList& paths);
    // The tags of the oldest path not yet taken.
    TagReadResult take();

private:
    void run();

    struct Item {
        QString path;
        std::optional<TagReadResult> result;
    };

    const TagTextCleaner m_cleaner;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<Item> m_items;
    size_t m_nextToRead = 0;  // index into m_items of the next file the worker reads
    bool m_stop = false;
    std::thread m_worker;
};
