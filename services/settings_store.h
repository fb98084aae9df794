#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <map>

#include "services/options.h"
#include "services/text_files.h"

class EventLog;
class Prompt;

// Keeps the options between runs: "settings.ini" for the options the table stores there, one file per memo in
// "Texts", both in the program folder. A value that is missing or malformed leaves the option as it is, so the
// current value is the default of every read. GUI thread.
class SettingsStore {
public:
    // Fills a list with the machine's addresses, one per adapter, and a list with the adapters' names; throws
    // std::exception on a system failure.
    using AddressLister = std::function<void(QStringList& addresses, QStringList& adapters)>;
    // The stream server's current listening address; the address list ends with it.
    using ServerAddress = std::function<QString()>;
    // The adapter that holds an address, empty when none does.
    using AdapterOf = std::function<QString(const QString& address)>;

    SettingsStore(QString folder, Options& options, EventLog& log, Prompt& prompt, AddressLister listAddresses,
                  ServerAddress serverAddress, AdapterOf adapterOf);

    // Creates "Texts" and "FilterPresets", rebuilds the address list and selects its last entry, then reads the
    // stored values into the options. A file that is no text file (see readTextFile) is set aside as ".bad" with
    // a message, and the options it would have set keep their values.
    void LoadSettings();

    // Writes every stored option. Each file is replaced only once completely written; a file that cannot be
    // written is logged as an error and the others are still written. False when any write failed.
    bool SaveSettings();

    // "По умолчанию": deletes "settings.ini" and loads again, so the options keep their current values.
    void ResetSettings();

    QString iniPath() const;
    QString memoPath(Opt id) const;

private:
    void readIniValue(const OptionRow& row, const QString& text);
    void rebuildAddressList();
    void setAside(const QString& path, TextRefusal why);

    QString m_folder;
    Options& m_options;
    EventLog& m_log;
    Prompt& m_prompt;
    AddressLister m_listAddresses;
    ServerAddress m_serverAddress;
    AdapterOf m_adapterOf;
    std::map<Opt, TextEncoding> m_memoEncodings;
};
