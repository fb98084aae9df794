/*
 * Runs a pool of threads that read file tags ahead of a single consumer. add() appends items and
 * numbers them from the start. Each worker claims the next number inside a window of kAhead past
 * the oldest untaken item, reads it outside the lock and stores the result. take() pops the front
 * only once its result is filled. Because m_firstItem and m_nextToRead count from the start, an
 * item's deque index is its number minus m_firstItem.
 */
#include "library/tag_prefetch.h"

#include <algorithm>

#include "library/legacy_text.h"

TagPrefetch::TagPrefetch(const TagTextCleaner& cleaner, int readers) {
    installLegacyTagTextHandlers();  // before a worker reads anything
    const unsigned count =
        readers > 0 ? static_cast<unsigned>(readers) : std::max(1U, std::thread::hardware_concurrency());
    for (unsigned i = 0; i < count; ++i)
        m_workers.emplace_back([this, cleaner] { run(cleaner); });
}

TagPrefetch::~TagPrefetch() {
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_readable.notify_all();
    for (std::thread& worker : m_workers)
        worker.join();
}

void TagPrefetch::add(const QStringList& paths) {
    {
        std::lock_guard lock(m_mutex);
        for (const QString& path : paths)
            m_items.push_back({path, std::nullopt});
    }
    m_readable.notify_all();
}

TagReadResult TagPrefetch::take() {
    std::unique_lock lock(m_mutex);
    m_taken.wait(lock, [this] { return m_items.empty() || m_items.front().result.has_value(); });
    TagReadResult result;
    if (!m_items.empty()) {
        result = std::move(*m_items.front().result);
        m_items.pop_front();
        ++m_firstItem;
        lock.unlock();
        m_readable.notify_one();  // one more file may be read ahead
    }
    return result;
}

void TagPrefetch::run(TagTextCleaner cleaner) {
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_readable.wait(lock, [this] {
            // Example: with m_firstItem 10, numbers 10 to 265 may be read; each pop in take()
            // slides the window by one.
            return m_stop || (m_nextToRead < m_firstItem + m_items.size() && m_nextToRead < m_firstItem + kAhead);
        });
        if (m_stop)
            return;
        const uint64_t number = m_nextToRead++;
        const QString path = m_items[number - m_firstItem].path;
        lock.unlock();
        TagReadResult result;
        result.tags = readFileTags(path, cleaner, &result.error);
        lock.lock();
        // Only take() removes items, and never one that is still being read.
        m_items[number - m_firstItem].result = std::move(result);
        // take() waits only on the front item, so a result further back needs no wake-up.
        if (number == m_firstItem)
            m_taken.notify_one();
    }
}
