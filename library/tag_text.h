#pragma once

#include <QString>
#include <QStringList>

// Cleaning of tag texts: each text of the removal list is removed from a tag text in turn, letter case counting;
// nothing is trimmed afterwards. Fed from the options "Удалять текст в тегах:" and its list.
class TagTextCleaner {
public:
    TagTextCleaner() = default;
    TagTextCleaner(bool enabled, QStringList removals) : m_enabled(enabled), m_removals(std::move(removals)) {}

    QString RemoveTagText(const QString& text) const;

private:
    bool m_enabled = true;
    QStringList m_removals;
};
