/*
 * Loads options from settings.ini and the Texts folder into the Options model and saves them back,
 * following each row's storage kind in the option table. Loading first rebuilds the address list
 * so that a stored index refers to the current list. It then applies each stored value through the
 * Options setters. A file refused as text is set aside, with a log line and a warning. Saving
 * reloads the existing INI, so entries outside the table survive, and writes each memo in the
 * encoding it was read with.
 */
#include "services/settings_store.h"

#include <QDir>
#include <QFile>

#include <exception>

#include "services/event_log.h"
#include "services/ini_file.h"
#include "services/prompt.h"

using namespace Qt::StringLiterals;

SettingsStore::SettingsStore(QString folder, Options& options, EventLog& log, Prompt& prompt,
                             AddressLister listAddresses, ServerAddress serverAddress, AdapterOf adapterOf)
    : m_folder(std::move(folder)),
      m_options(options),
      m_log(log),
      m_prompt(prompt),
      m_listAddresses(std::move(listAddresses)),
      m_serverAddress(std::move(serverAddress)),
      m_adapterOf(std::move(adapterOf)) {}

QString SettingsStore::iniPath() const {
    return QDir(m_folder).filePath(u"settings.ini"_s);
}

// For example, Texts/mGenreList.txt under the settings folder.
QString SettingsStore::memoPath(Opt id) const {
    return QDir(m_folder).filePath(u"Texts/"_s + QString::fromLatin1(optionRow(id).key) + u".txt"_s);
}

void SettingsStore::rebuildAddressList() {
    QStringList addresses;
    QStringList adapters;
    try {
        // The lister fills both lists side by side, one adapter per address; on a throw, whatever
        // it filled is discarded.
        m_listAddresses(addresses, adapters);
    } catch (const std::exception& e) {
        // The list stays without the adapters; the server's own address still follows.
        addresses.clear();
        adapters.clear();
        m_log.LogError(u"Не удалось получить список IP-адресов: "_s + QString::fromLocal8Bit(e.what()));
    }
    const QString server = m_serverAddress();
    addresses << server;
    // The server's address is always appended last, so the list is never empty. Its adapter is
    // empty when the address belongs to no local interface.
    adapters << m_adapterOf(server);
    // Addresses alike ("0.0.0.0" of every adapter without one) are told apart by their adapter's name.
    QStringList hints;
    for (const QString& adapter : adapters)
        hints << (adapter.isEmpty() ? u"Адрес не принадлежит сетевым интерфейсам этого компьютера"_s
                                    : u"Сетевой интерфейс: "_s + adapter);
    // setItems resets the selection to none, so a selection must be made after this call.
    m_options.setItems(Opt::cbMyIPAdress, addresses, hints);
}

void SettingsStore::LoadSettings() {
    QDir folder(m_folder);
    folder.mkdir(u"Texts"_s);
    folder.mkdir(u"FilterPresets"_s);

    rebuildAddressList();
    m_log.LogEvent(u"Получение списка IP-адресов"_s);
    // Selects the last item, the server's own address, as the default before the INI is read. A
    // stored cbMyIPAdress then overrides it, and a stored index beyond the new list becomes none.
    m_options.setInteger(Opt::cbMyIPAdress, static_cast<int>(m_options.items(Opt::cbMyIPAdress).size()) - 1);

    TextRefusal refusal = TextRefusal::None;
    const IniFile ini = IniFile::load(iniPath(), &refusal);
    if (refusal != TextRefusal::None)
        setAside(iniPath(), refusal);
    for (const OptionRow& row : optionTable()) {
        if (row.storage == OptionStorage::Ini) {
            const auto text = ini.value(QString::fromLatin1(row.section), QString::fromLatin1(row.key));
            if (text)
                readIniValue(row, *text);
        } else if (row.storage == OptionStorage::Texts) {
            // When the memo reads, its encoding is remembered so that SaveSettings writes it back
            // in the same encoding.
            if (const auto content = readTextFile(memoPath(row.id), &refusal)) {
                m_memoEncodings[row.id] = content->encoding;
                m_options.setLines(row.id, content->lines);
            } else if (refusal != TextRefusal::None) {
                setAside(memoPath(row.id), refusal);
            }
        }
    }
}

void SettingsStore::setAside(const QString& path, TextRefusal why) {
    const QString text = setAsideBadTextFile(path, why) + u" Настройки из него остались прежними."_s;
    m_log.LogError(text);
    m_prompt.message(u"Marvolin"_s, text, Prompt::Icon::Warning);
}

void SettingsStore::readIniValue(const OptionRow& row, const QString& text) {
    // Text and hash rows take the string as it is. Every other kind must parse as a profile
    // integer, or the entry is ignored and the current value stays.
    if (row.kind == OptionKind::Text || row.kind == OptionKind::PasswordHash) {
        m_options.setText(row.id, text);
        return;
    }
    const auto number = parseProfileInt(text);
    if (!number)
        return;
    switch (row.kind) {
        case OptionKind::Flag:
        case OptionKind::Radio:
            // Any non-zero number ticks. A ticked radio clears the others of its group, so when
            // both are stored as 1, the row later in the table wins.
            m_options.setFlag(row.id, *number != 0);
            break;
        case OptionKind::Integer:
            // An out-of-range integer, such as ePort 70000, is dropped and the current value
            // stays.
            if (Options::inRange(row.id, *number))
                m_options.setInteger(row.id, *number);
            break;
        default:
            // Item indexes and colours are taken as read; setInteger turns an out-of-range index
            // into -1.
            m_options.setInteger(row.id, *number);
            break;
    }
}

bool SettingsStore::SaveSettings() {
    bool allWritten = true;
    // The existing file is loaded first so that sections and keys not in the table are kept by the
    // save.
    IniFile ini = IniFile::load(iniPath());
    for (const OptionRow& row : optionTable()) {
        if (row.storage == OptionStorage::Ini) {
            const bool text = row.kind == OptionKind::Text || row.kind == OptionKind::PasswordHash;
            // Non-text kinds are written in decimal, so colour 0x0000FF is stored as 255.
            const QString value = text ? m_options.text(row.id) : QString::number(m_options.integer(row.id));
            ini.setValue(QString::fromLatin1(row.section), QString::fromLatin1(row.key), value);
        } else if (row.storage == OptionStorage::Texts) {
            const auto encoding = m_memoEncodings.find(row.id);
            const TextFileContent content{m_options.lines(row.id),
                                          encoding == m_memoEncodings.end() ? TextEncoding::Utf8 : encoding->second};
            QString error;
            // A failed memo does not stop the loop; the other memos and the INI are still written.
            if (!writeTextFile(memoPath(row.id), content, &error)) {
                allWritten = false;
                m_log.LogError(u"Не удалось сохранить файл "_s + memoPath(row.id) + u": "_s + error);
            }
        }
    }
    QString error;
    // It holds the relay's password: readable by its owner only.
    if (!ini.save(iniPath(), &error, QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        allWritten = false;
        m_log.LogError(u"Не удалось сохранить файл "_s + iniPath() + u": "_s + error);
    }
    // True only when every memo and the INI were written.
    return allWritten;
}

void SettingsStore::ResetSettings() {
    // With the file gone, LoadSettings finds no INI entries and sets none of those options. It
    // still rebuilds the address list, reselects the server's address and rereads the memos.
    QFile::remove(iniPath());
    LoadSettings();
}
