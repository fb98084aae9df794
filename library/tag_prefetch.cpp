#include "library/tag_prefetch.h"

#include "library/legacy_text.h"

TagPrefetch::TagPrefetch(TagTextCleaner cleaner) : m_cleaner(std::move(cleaner)) {
    installLegacyTagTextHandlers();  // before the worker reads anything
    m_worker = std::thread([this] { run(); });
}

TagPrefetch::~TagPrefetch() {
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_changed.notify_all();
    m_worker.join();
}

void TagPrefetch::add(const QStringList& paths) {
    {
        std::lock_guard lock(m_mutex);
        for (const QString& path : paths)
            m_items.push_back({path, std::nullopt});
    }
    m_changed.notify_all();
}

TagReadResult TagPrefetch::take() {
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [this] { return m_items.empty() || m_items.front().result.has_value(); });
    TagReadResult result;
    if (!m_items.empty()) {
        result = std::move(*m_items.front().result);
        m_items.pop_front();
        --m_nextToRead;
    }
    return result;
}

void TagPrefetch::run() {
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_changed.wait(lock, [this] { return m_stop || m_nextToRead < m_items.size(); });
        if (m_stop)
            return;
        const QString path = m_items[m_nextToRead].path;
        lock.unlock();
        TagReadResult result;
        result.tags = readFileTags(path, m_cleaner, &result.error);
        lock.lock();
        m_items[m_nextToRead].result = std::move(result);
        ++m_nextToRead;
        m_changed.notify_all();
    }
}
