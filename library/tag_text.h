#pragma once

#include <QString>
#include <QStringList>

// A text as one field of a playlist line or one library value: "|", CR, LF and NUL, which a playlist line
// cannot hold, become spaces, so that a list reads back as it was saved.
QString singleLineField(QString text);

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
