#pragma once

#include <QFileDevice>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

#include "services/text_files.h"

// An INI file in the Windows profile format: "[section]" lines, then "key=value" lines. Section and key names
// match without regard to letter case, values are trimmed. Sections and keys keep the order in which they were
// first read or written, and entries this program does not know survive a save.
class IniFile {
public:
    // Far beyond any settings file: a larger one is refused as text (see readTextFile).
    static constexpr qint64 kMostBytes = 1024 * 1024;

    // Reads the file; a missing or unreadable file, or one refused as text (`refusal` says why), reads as empty.
    static IniFile load(const QString& path, TextRefusal* refusal = nullptr);

    std::optional<QString> value(const QString& section, const QString& key) const;
    void setValue(const QString& section, const QString& key, const QString& value);
    // The section names in file order.
    QStringList sections() const;

    // Writes the whole file through a temporary file. False, with the reason in `error`, when it could not be
    // written; the old file then stays.
    bool save(const QString& path, QString* error = nullptr, QFileDevice::Permissions permissions = {}) const;

    QString text() const;

private:
    struct Entry {
        QString key;
        QString value;
    };
    struct Section {
        QString name;
        std::vector<Entry> entries;
    };

    Section* findSection(const QString& name);
    const Section* findSection(const QString& name) const;

    std::vector<Section> m_sections;
};

// An integer as the profile functions read it: decimal, optionally signed, or hexadecimal after "0x".
std::optional<int> parseProfileInt(const QString& text);
