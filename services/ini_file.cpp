/*
 * Parses, queries and writes INI text held as ordered sections of ordered key/value entries.
 * load() reads the file and feeds each key line through setValue(), so a later duplicate key
 * overwrites an earlier one, and text() and save() write everything back in the same order with
 * CRLF line ends. Section and key lookups ignore case. parseProfileInt reads integers in decimal
 * or 0x hex with an optional sign.
 */
#include "services/ini_file.h"

#include <limits>

#include "services/text_files.h"

using namespace Qt::StringLiterals;

IniFile IniFile::load(const QString& path, TextRefusal* refusal) {
    IniFile ini;
    const auto content = readTextFile(path, refusal, kMostBytes);
    // A file that readTextFile refuses gives an empty IniFile.
    if (!content)
        return ini;
    Section* current = nullptr;
    for (const QString& raw : content->lines) {
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(u';'))
            continue;
        if (line.startsWith(u'[') && line.endsWith(u']')) {
            const QString name = line.mid(1, line.size() - 2).trimmed();
            // A header repeated in another case merges into the first section of that name and
            // keeps its first spelling.
            current = ini.findSection(name);
            if (!current) {
                ini.m_sections.push_back({name, {}});
                current = &ini.m_sections.back();
            }
            continue;
        }
        const qsizetype eq = line.indexOf(u'=');
        // Lines before any section header, lines with no '=' and lines starting with '=' (an empty
        // key) are skipped.
        if (!current || eq <= 0)
            continue;
        const QString key = line.left(eq).trimmed();
        const QString value = line.mid(eq + 1).trimmed();
        ini.setValue(current->name, key, value);
    }
    return ini;
}

IniFile::Section* IniFile::findSection(const QString& name) {
    for (auto& section : m_sections)
        if (section.name.compare(name, Qt::CaseInsensitive) == 0)
            return &section;
    return nullptr;
}

const IniFile::Section* IniFile::findSection(const QString& name) const {
    return const_cast<IniFile*>(this)->findSection(name);
}

std::optional<QString> IniFile::value(const QString& section, const QString& key) const {
    if (const Section* s = findSection(section))
        for (const auto& entry : s->entries)
            if (entry.key.compare(key, Qt::CaseInsensitive) == 0)
                return entry.value;
    return std::nullopt;
}

QStringList IniFile::sections() const {
    QStringList names;
    for (const auto& section : m_sections)
        names << section.name;
    return names;
}

void IniFile::setValue(const QString& section, const QString& key, const QString& value) {
    Section* s = findSection(section);
    if (!s) {
        m_sections.push_back({section, {}});
        s = &m_sections.back();
    }
    for (auto& entry : s->entries) {
        if (entry.key.compare(key, Qt::CaseInsensitive) == 0) {
            entry.value = value;
            return;
        }
    }
    // A new key goes to the end of its section, keeping the file's order.
    s->entries.push_back({key, value});
}

QString IniFile::text() const {
    QString out;
    for (const auto& section : m_sections) {
        out += u'[' + section.name + u"]\r\n"_s;
        for (const auto& entry : section.entries)
            out += entry.key + u'=' + entry.value + u"\r\n"_s;
    }
    return out;
}

bool IniFile::save(const QString& path, QString* error, QFileDevice::Permissions permissions) const {
    return writeFileAtomically(path, text().toUtf8(), error, permissions);
}

std::optional<int> parseProfileInt(const QString& text) {
    QString t = text.trimmed();
    bool negative = false;
    if (t.startsWith(u'-') || t.startsWith(u'+')) {
        negative = t.startsWith(u'-');
        t.remove(0, 1);
    }
    int base = 10;
    if (t.startsWith(u"0x"_s, Qt::CaseInsensitive)) {
        base = 16;
        t.remove(0, 2);
    }
    // Refuses a second sign such as "--5" or "0x-1", which toLongLong would otherwise read.
    if (t.isEmpty() || t.front() == u'+' || t.front() == u'-')
        return std::nullopt;
    bool ok = false;
    const qlonglong v = t.toLongLong(&ok, base);
    // Negating after parsing lets "-0x80000000" reach the int minimum: 2147483648 is parsed and
    // then negated, while "0x80000000" alone is above the int maximum and is refused.
    const qlonglong signedValue = negative ? -v : v;
    if (!ok || signedValue < std::numeric_limits<int>::min() || signedValue > std::numeric_limits<int>::max())
        return std::nullopt;
    return static_cast<int>(signedValue);
}
