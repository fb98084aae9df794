/*
 * Tests SettingsStore, which fills Options from settings.ini and from one text file per memo under
 * a data folder, and saves them back. The fixture builds each store over a temporary folder with
 * an event log, a scripted prompt and three lambdas, so the tests control the adapter list, the
 * server address and interface names. The tests cover first start, a round trip of every row of
 * optionTable, tolerance of bad values, change signals, memo encodings, reset, logged failures,
 * and setting aside files that are not text.
 */
#include "services/settings_store.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <stdexcept>

#include "services/event_log.h"
#include "services/id3_genres.h"
#include "services/ini_file.h"
#include "tests/support/files.h"
#include "tests/support/scripted_prompt.h"

using namespace Qt::StringLiterals;

namespace {

class SettingsStoreTest : public ::testing::Test {
protected:
    QString path(const QString& name) const { return QDir(dir.path()).filePath(name); }

    SettingsStore makeStore(Options& into) {
        return SettingsStore(
            dir.path(), into, log, prompt,
            [this](QStringList& list, QStringList& names) {
                list = adapters;
                names = adapterNames;
            },
            [] { return u"127.0.0.1"_s; },
            [](const QString& address) { return address == u"127.0.0.1"_s ? u"lo"_s : QString(); });
    }

    void writeIni(const QByteArray& text) { writeBytes(path(u"settings.ini"_s), text); }

    QTemporaryDir dir;
    // Members initialise in declaration order, so dir already exists when log is built from its
    // path.
    EventLog log{dir.path()};
    ScriptedPrompt prompt;
    QStringList adapters{u"192.0.2.10"_s, u"0.0.0.0"_s};
    QStringList adapterNames{u"eth0"_s, u"wlan0"_s};
    Options options;
    // Declared last because makeStore reads dir, log, prompt and the adapter lists during member
    // initialisation.
    SettingsStore store = makeStore(options);
};

TEST_F(SettingsStoreTest, FirstStartCreatesFoldersAndSelectsTheServerAddressWithoutWritingSettings) {
    store.LoadSettings();
    EXPECT_TRUE(QFileInfo(path(u"Texts"_s)).isDir());
    EXPECT_TRUE(QFileInfo(path(u"FilterPresets"_s)).isDir());
    // The list is the two adapters followed by the server address, and the server address is the
    // one selected.
    EXPECT_EQ(options.items(Opt::cbMyIPAdress), (QStringList{u"192.0.2.10"_s, u"0.0.0.0"_s, u"127.0.0.1"_s}));
    EXPECT_EQ(options.selectedItem(Opt::cbMyIPAdress), u"127.0.0.1"_s);
    // Each hint names the interface of its address: from adapterNames for the adapters, and from
    // the interface lambda for the server address.
    EXPECT_EQ(options.itemHints(Opt::cbMyIPAdress),
              (QStringList{u"Сетевой интерфейс: eth0"_s, u"Сетевой интерфейс: wlan0"_s, u"Сетевой интерфейс: lo"_s}));
    EXPECT_EQ(options.lines(Opt::mGenreList), id3v1Genres());
    // Loading alone never creates settings.ini.
    EXPECT_FALSE(QFileInfo::exists(path(u"settings.ini"_s)));
    EXPECT_TRUE(readUtf8(path(u"Log.txt"_s)).contains(u"Event (0) Получение списка IP-адресов"_s));
}

TEST_F(SettingsStoreTest, EveryStoredOptionSurvivesARoundTripAndTheFileKeepsTheTableOrder) {
    store.LoadSettings();
    // Gives every row a value unlike its current one, by kind, so any row that is not written or
    // not read back shows up as a mismatch after the reload.
    for (const OptionRow& row : optionTable()) {
        switch (row.kind) {
            case OptionKind::Text:
            case OptionKind::PasswordHash:
                options.setText(row.id, u"значение "_s + QLatin1String(row.key));
                break;
            case OptionKind::Integer: {
                // A value other than the default, inside the row's range where it has one.
                int value = row.defaultNumber == 1234 ? 4321 : 1234;
                if (row.maximum > row.minimum && (value < row.minimum || value > row.maximum))
                    value = row.defaultNumber == row.minimum ? row.maximum : row.minimum;
                options.setInteger(row.id, value);
                break;
            }
            case OptionKind::ItemIndex:
                // Moves the selection from 0 to the last item, or from anywhere else to 0. The
                // index therefore changes whenever the list has more than one item.
                options.setInteger(row.id, options.integer(row.id) == 0 ? int(options.items(row.id).size()) - 1 : 0);
                break;
            case OptionKind::Flag:
                options.setFlag(row.id, !options.flag(row.id));
                break;
            case OptionKind::Radio:
                // A radio is only ever switched on. The check after the reload expects rbIPCustom
                // on and rbSelectIP off.
                if (!options.flag(row.id))
                    options.setFlag(row.id, true);
                break;
            case OptionKind::Memo:
                options.setLines(row.id, {u"строка"_s, QLatin1String(row.key)});
                break;
            // Colour rows keep their values.
            case OptionKind::Colour:
                break;
        }
    }
    ASSERT_TRUE(store.SaveSettings());

    // A second store over the same folder reads what the first one wrote, into fresh Options.
    Options reloaded;
    SettingsStore second = makeStore(reloaded);
    second.LoadSettings();
    QStringList sections;
    for (const OptionRow& row : optionTable()) {
        // Session rows are not persisted, so they are not compared.
        if (row.storage == OptionStorage::Session)
            continue;
        EXPECT_EQ(reloaded.integer(row.id), options.integer(row.id)) << row.key;
        EXPECT_EQ(reloaded.text(row.id), options.text(row.id)) << row.key;
        EXPECT_EQ(reloaded.lines(row.id), options.lines(row.id)) << row.key;
        // Collects the distinct INI sections in the order the table first names them. The file's
        // headers must appear in that same order.
        if (row.storage == OptionStorage::Ini && !sections.contains(QLatin1String(row.section)))
            sections << QLatin1String(row.section);
    }
    EXPECT_TRUE(reloaded.flag(Opt::rbIPCustom) && !reloaded.flag(Opt::rbSelectIP));

    QStringList fileSections;
    for (const QString& line : readUtf8(path(u"settings.ini"_s)).split(u"\r\n"_s))
        if (line.startsWith(u'['))
            fileSections << line.mid(1, line.size() - 2);
    EXPECT_EQ(fileSections, sections);
}

TEST_F(SettingsStoreTest, MissingOrMalformedValuesKeepTheCurrentValue) {
    options.setText(Opt::eMyCustomIP, u"10.0.0.1"_s);
    // Each key is malformed in its own way, and eMyCustomIP is left out entirely.
    writeIni(
        "[tabConnection]\nePort=abc\nrbIPCustom=1\nrbSelectIP=0\n"
        "[tabView]\nchUseSkin=yes\n"
        "[tabSound]\ncbBitrate=7\n"
        "[tabSpectrum]\ncbSPCTDrawType=0x0\nchPeakShow=\n"
        "[gbNotifications]\nchNotifyStopStation=0\n");
    store.LoadSettings();
    // "abc" does not parse, so ePort keeps 8000.
    EXPECT_EQ(options.integer(Opt::ePort), 8000) << "not a number";
    EXPECT_EQ(options.text(Opt::eMyCustomIP), u"10.0.0.1"_s) << "missing key";
    EXPECT_TRUE(options.flag(Opt::chUseSkin)) << "not a number";
    EXPECT_TRUE(options.flag(Opt::chPeakShow)) << "empty value";
    // 7 parses but lies past the bitrate list, so the index becomes -1 instead of keeping the old
    // value.
    EXPECT_EQ(options.integer(Opt::cbBitrate), -1) << "an index outside the list selects nothing";
    // "0x0" is read as hexadecimal zero under the profile integer rules.
    EXPECT_EQ(options.integer(Opt::cbSPCTDrawType), 0) << "hexadecimal";
    EXPECT_FALSE(options.flag(Opt::chNotifyStopStation));
    EXPECT_TRUE(options.flag(Opt::rbIPCustom));
    EXPECT_FALSE(options.flag(Opt::rbSelectIP));

    // 70000 parses but lies outside the port range, so it is refused.
    writeIni("[tabConnection]\nePort=70000\n");
    options.setInteger(Opt::ePort, 8000);
    store.LoadSettings();
    EXPECT_EQ(options.integer(Opt::ePort), 8000) << "outside the port range";
}

TEST_F(SettingsStoreTest, LoadingRunsChangeReactionsOnlyForRealChanges) {
    int skinChanges = 0;
    // Counts only the changed signals that concern chUseSkin.
    QObject::connect(&options, &Options::changed, &options, [&](Opt id) { skinChanges += id == Opt::chUseSkin; });
    writeIni("[tabView]\nchUseSkin=0\n");
    store.LoadSettings();
    // The second load reads the same 0 again, so no change is signalled and the count stays at 1.
    store.LoadSettings();
    EXPECT_EQ(skinChanges, 1);
    EXPECT_FALSE(options.flag(Opt::chUseSkin));
}

TEST_F(SettingsStoreTest, MemoFilesAreWrittenBackInTheEncodingTheyCameIn) {
    // Memo files live under Texts. The folder is created here so the files can be written before
    // the first load.
    QDir(dir.path()).mkdir(u"Texts"_s);
    // One case is UTF-8 with a byte order mark and the other is UTF-16 with a mark. The explicit
    // length 14 is needed because the UTF-16 bytes contain zero bytes, which would end a C string
    // early.
    const struct {
        Opt memo;
        QByteArray bytes;
        QStringList lines;
    } cases[] = {
        {Opt::mRemoveID3Text, QByteArray("\xEF\xBB\xBFwww.site.ru\r\n(Rip)\r\n"), {u"www.site.ru"_s, u"(Rip)"_s}},
        {Opt::mGenreList, QByteArray("\xFF\xFE\x1A\x04\x38\x04\x3D\x04\x3E\x04\r\0\n\0", 14), {u"Кино"_s}},
    };
    for (const auto& c : cases)
        writeBytes(store.memoPath(c.memo), c.bytes);
    store.LoadSettings();
    for (const auto& c : cases)
        EXPECT_EQ(options.lines(c.memo), c.lines);
    ASSERT_TRUE(store.SaveSettings());
    for (const auto& c : cases)
        EXPECT_EQ(readBytes(store.memoPath(c.memo)), c.bytes);

    // With the file gone, the next store has no earlier encoding to follow.
    QFile::remove(store.memoPath(Opt::mRemoveID3Text));
    Options fresh;
    SettingsStore second = makeStore(fresh);
    second.LoadSettings();
    fresh.setLines(Opt::mRemoveID3Text, {u"Ёж"_s});
    ASSERT_TRUE(second.SaveSettings());
    EXPECT_EQ(readBytes(second.memoPath(Opt::mRemoveID3Text)), u"Ёж\r\n"_s.toUtf8()) << "new files: UTF-8, no mark";
}

TEST_F(SettingsStoreTest, ResetDeletesTheFileButKeepsEveryValue) {
    store.LoadSettings();
    options.setInteger(Opt::ePort, 9000);
    options.setFlag(Opt::chUseSkin, false);
    ASSERT_TRUE(store.SaveSettings());
    const QByteArray before = readBytes(path(u"settings.ini"_s));

    // Reset removes only the file. The values in Options stay as they were.
    store.ResetSettings();
    EXPECT_FALSE(QFileInfo::exists(path(u"settings.ini"_s)));
    EXPECT_EQ(options.integer(Opt::ePort), 9000);
    EXPECT_FALSE(options.flag(Opt::chUseSkin));
    ASSERT_TRUE(store.SaveSettings());
    // Saving after the reset writes identical bytes, so the reset lost nothing that is saved.
    EXPECT_EQ(readBytes(path(u"settings.ini"_s)), before);
}

TEST_F(SettingsStoreTest, FailuresAreLoggedAndNeverStopTheProgram) {
    store.LoadSettings();
    // Removing Texts makes every memo write fail.
    QDir(path(u"Texts"_s)).removeRecursively();
    // SaveSettings reports the failure but still writes the remaining files.
    EXPECT_FALSE(store.SaveSettings());
    EXPECT_TRUE(QFileInfo::exists(path(u"settings.ini"_s))) << "the other files are still written";
    EXPECT_TRUE(readUtf8(path(u"Errors.txt"_s)).contains(u"mRemoveID3Text.txt"_s));

    Options other;
    // The adapter lambda throws. LoadSettings must catch the exception, log its message to
    // Errors.txt, and fall back to listing only the server address, with a hint that it belongs to
    // no interface.
    SettingsStore failing(
        dir.path(), other, log, prompt, [](QStringList&, QStringList&) { throw std::runtime_error("no adapters"); },
        [] { return u"192.0.2.99"_s; }, [](const QString&) { return QString(); });
    failing.LoadSettings();
    EXPECT_EQ(other.items(Opt::cbMyIPAdress), QStringList{u"192.0.2.99"_s});
    EXPECT_EQ(other.itemHints(Opt::cbMyIPAdress),
              QStringList{u"Адрес не принадлежит сетевым интерфейсам этого компьютера"_s});
    EXPECT_TRUE(readUtf8(path(u"Errors.txt"_s)).contains(u"no adapters"_s));
}

// Bytes that are no settings: a picture saved under the name, and a text far too large to be a settings file.
TEST_F(SettingsStoreTest, ASettingsFileThatIsNoTextIsSetAsideWithAMessageAndNotSavedBack) {
    QByteArray binary;
    // Stepping by 37 modulo 256 reaches every byte value, control bytes included, so the content
    // cannot pass as text.
    for (int i = 0; i < 4096; ++i)
        binary += static_cast<char>((i * 37) % 256);
    QByteArray huge = "[tabConnection]\r\nePort=9000\r\n";
    // Adds comment lines until the size exceeds IniFile::kMostBytes. The file is valid text, but
    // over the size limit.
    while (huge.size() <= IniFile::kMostBytes)
        huge += "; a comment line that the file repeats over and over\r\n";
    const struct {
        QString file;
        QByteArray bytes;
        const char* why;
    } cases[] = {{u"settings.ini"_s, binary, "не является текстовым файлом"},
                 {u"settings.ini"_s, huge, "слишком велик"},
                 {u"Texts/mGenreList.txt"_s, binary, "не является текстовым файлом"}};
    // The first load records the values that the bad files must leave unchanged.
    store.LoadSettings();
    const int port = options.integer(Opt::ePort);
    const QStringList genres = options.lines(Opt::mGenreList);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file.toStdString() + " " + c.why);
        writeBytes(path(c.file), c.bytes);
        // Cleared so that each case counts only its own message.
        prompt.shown.clear();
        store.LoadSettings();
        // The bad file is moved aside under the .bad suffix with its bytes unchanged.
        EXPECT_EQ(readBytes(path(c.file + u".bad"_s)), c.bytes) << "set aside whole";
        ASSERT_EQ(prompt.shown.size(), 1);
        EXPECT_TRUE(prompt.shown[0].contains(QString::fromUtf8(c.why))) << prompt.shown[0].toStdString();
        EXPECT_TRUE(prompt.shown[0].contains(c.file + u".bad"_s));
        EXPECT_TRUE(readUtf8(path(u"Errors.txt"_s)).contains(c.file + u".bad"_s));
        EXPECT_EQ(options.integer(Opt::ePort), port);
        EXPECT_EQ(options.lines(Opt::mGenreList), genres);

        // Saving writes a fresh text file in place of the moved one. Removing the .bad copy means
        // the next case starts without one.
        ASSERT_TRUE(store.SaveSettings());
        EXPECT_TRUE(readTextFile(path(c.file))) << "written anew as text";
        QFile::remove(path(c.file + u".bad"_s));
    }
}

}  // namespace
