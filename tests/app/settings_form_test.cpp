/*
 * Tests the settings dialog against an Options object and a SettingsStore that writes settings.ini
 * into a temporary folder. The store gets fixed address sources, so the dialog's lists come out
 * the same on every machine. Tests find controls by object name, change them or emit their signals
 * directly, then press the dialog's buttons and read back either Options or the raw ini text,
 * whose sections and CRLF line endings are matched exactly. The scripted prompt records the
 * messages shown and hands out queued answers for folder, file and yes/no questions.
 */
#include "services/ui/settings_form.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSlider>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include "services/event_log.h"
#include "services/secrets.h"
#include "services/settings_store.h"
#include "tests/support/files.h"
#include "tests/support/scripted_prompt.h"

using namespace Qt::StringLiterals;

namespace {

class SettingsFormTest : public ::testing::Test {
protected:
    // Records a failure naming the control when none has that name, and returns null then.
    template <typename W>
    W* control(const char* name) {
        auto* w = form.findChild<W*>(QLatin1String(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    void click(const char* button) { control<QPushButton>(button)->click(); }
    QString iniPath() const { return QDir(dir.path()).filePath(u"settings.ini"_s); }

    QTemporaryDir dir;
    EventLog log{dir.path()};
    Options options;
    ScriptedPrompt prompt;
    SettingsStore store{dir.path(),
                        options,
                        log,
                        prompt,
                        [](QStringList& l, QStringList& names) {
                            l = {u"192.0.2.7"_s};
                            names = {u"eth0"_s};
                        },
                        [] { return u"127.0.0.1"_s; },
                        [](const QString&) { return u"lo"_s; }};
    // Declared last because members are built in declaration order: the form takes options, store
    // and prompt, as the store takes log and options.
    SettingsForm form{options, store, prompt};
};

TEST_F(SettingsFormTest, OpensWithTheServerDefaultsAndTheConnectionPage) {
    EXPECT_EQ(form.windowTitle(), u"Настройки"_s);
    EXPECT_EQ(control<QSpinBox>("ePort")->value(), 8000);
    auto* addresses = control<QComboBox>("cbMyIPAdress");
    EXPECT_EQ(addresses->count(), 2);
    EXPECT_EQ(addresses->currentText(), u"127.0.0.1"_s);
    EXPECT_FALSE(control<QWidget>("eMyCustomIP")->isEnabled());
    EXPECT_EQ(control<QComboBox>("cbBitrate")->currentText(), u"lame -r -s 44100 -b 128 -"_s);
    EXPECT_EQ(control<QStackedWidget>("sPageControl1")->currentWidget()->objectName(), u"tabConnection"_s);
    EXPECT_EQ(control<QLabel>("lSPCTCount")->text(), u"50"_s);
    EXPECT_EQ(control<QLabel>("lSPCTWidth")->text(), u"3"_s);
    EXPECT_EQ(control<QLabel>("lSPCTSpeed")->text(), u"30"_s);
}

// Addresses alike are told apart by their adapter; the list's items and the stored choice stay the bare address.
TEST_F(SettingsFormTest, EachListedAddressNamesItsAdapterInAHint) {
    auto* addresses = control<QComboBox>("cbMyIPAdress");
    // Each case gives an item's text, the hint it must carry and the line the file must hold after
    // applying; the file stores the chosen index, 0 or 1, while Options reports the address
    // itself.
    const struct {
        const char* address;
        const char* hint;
        const char* stored;
    } cases[] = {{"192.0.2.7", "Сетевой интерфейс: eth0", "cbMyIPAdress=0\r\n"},
                 {"127.0.0.1", "Сетевой интерфейс: lo", "cbMyIPAdress=1\r\n"}};
    ASSERT_EQ(addresses->count(), static_cast<int>(std::size(cases)));
    for (int i = 0; i < addresses->count(); ++i) {
        const auto& c = cases[i];
        const QString hint = QString::fromUtf8(c.hint);
        EXPECT_EQ(addresses->itemText(i), QString::fromLatin1(c.address));
        EXPECT_EQ(addresses->itemData(i, Qt::ToolTipRole).toString(), hint);
        EXPECT_EQ(addresses->itemData(i, Qt::AccessibleDescriptionRole).toString(), hint);
        addresses->setCurrentIndex(i);
        EXPECT_EQ(addresses->toolTip(), hint) << "the chosen address shows its adapter on the closed list";
        EXPECT_EQ(addresses->accessibleDescription(), hint);
        EXPECT_EQ(options.selectedItem(Opt::cbMyIPAdress), QString::fromLatin1(c.address));
        click("sButton3");  // Применить
        EXPECT_TRUE(readUtf8(iniPath()).contains(QString::fromLatin1(c.stored))) << c.address;
    }
}

TEST_F(SettingsFormTest, TreeNodesOpenTheirPagesAndOnlyGroupsOfSeveralChangeNothing) {
    auto* pages = control<QStackedWidget>("sPageControl1");
    auto* header = control<QLabel>("pHeader");
    // Cases run in order and each starts from the page the previous one left: the group node
    // listed twice changes nothing, so it shows the spectrum page after the first case and the
    // playlist settings page after the single-page group before it.
    const struct {
        const char* node;
        const char* page;
        const char* header;
    } cases[] = {{"Спектрум", "tabSpectrum", " Спектрум"},
                 {"База данных", "tabSpectrum", " Спектрум"},
                 {"Трансляция", "tabPlayListSettings", " Настройка списка"},  // its only page
                 {"База данных", "tabPlayListSettings", " Настройка списка"},
                 {"Список жанров", "tabGenres", " Список жанров"},
                 {"Интеграция", "tabIntegration", " Интеграция"},
                 {"Ретрансляция", "tabRelay", " Ретрансляция"},
                 {"Эфир", "tabAir", " Эфир"},
                 {"Автозаполнение", "tabAutoFill", " Автозаполнение"},

                 {"Веб-страница", "tabWeb", " Веб-страница"}};
    for (const auto& c : cases) {
        const auto items = control<QTreeWidget>("sTreeView1")
                               ->findItems(QString::fromUtf8(c.node), Qt::MatchExactly | Qt::MatchRecursive);
        ASSERT_EQ(items.size(), 1) << c.node;
        // The click signal is emitted directly, so the node's position on screen plays no part.
        Q_EMIT control<QTreeWidget>("sTreeView1")->itemClicked(items[0], 0);
        EXPECT_EQ(pages->currentWidget()->objectName(), QLatin1String(c.page)) << c.node;
        EXPECT_EQ(header->text(), QString::fromUtf8(c.header)) << c.node;
    }
    // From the keyboard: the arrow keys open the pages they move to.
    auto* tree = control<QTreeWidget>("sTreeView1");
    // Starting from the first top-level node, Down makes the next node current; the page must
    // follow that change, not only clicks.
    tree->setCurrentItem(tree->topLevelItem(0));
    tree->setFocus();
    QTest::keyClick(tree, Qt::Key_Down);
    EXPECT_EQ(pages->currentWidget()->objectName(), u"tabSound"_s);
    EXPECT_EQ(header->text(), u" Звук"_s);
}

TEST_F(SettingsFormTest, TheWebPageKeepsOnlyAHashOfTheRemotePassword) {
    EXPECT_TRUE(control<QCheckBox>("chListenerPage")->isChecked());
    EXPECT_FALSE(control<QCheckBox>("chRemoteControl")->isChecked());
    auto* password = control<QLineEdit>("eRemotePassword");
    EXPECT_EQ(password->echoMode(), QLineEdit::Password);
    control<QCheckBox>("chRemoteControl")->click();
    password->setFocus();
    password->setText(u"тайна 42"_s);           // the test keyboard knows only Latin keys
    QTest::keyClick(password, Qt::Key_Return);  // typing ends
    click("sButton3");                          // Применить
    const QString ini = readUtf8(iniPath());
    // The stored value begins with the hash scheme's prefix, the typed text appears nowhere in the
    // file, and passwordMatches confirms the stored hash belongs to it.
    EXPECT_TRUE(ini.contains(u"[tabWeb]\r\nchListenerPage=1\r\nchRemoteControl=1\r\neRemotePassword=pbkdf2-sha256$"_s))
        << ini.toStdString();
    EXPECT_FALSE(ini.contains(u"тайна"_s));
    EXPECT_TRUE(passwordMatches(u"тайна 42"_s, options.text(Opt::eRemotePassword)));
    // The field never shows what is stored; leaving it empty keeps the password.
    const QString stored = options.text(Opt::eRemotePassword);
    // Clearing the field and ending the typing must leave the stored hash as it was, and the field
    // must show a non-empty placeholder.
    password->clear();
    QTest::keyClick(password, Qt::Key_Return);
    EXPECT_EQ(options.text(Opt::eRemotePassword), stored);
    EXPECT_FALSE(password->placeholderText().isEmpty());
}

TEST_F(SettingsFormTest, TheRelayPageStartsOffWithIcecastDefaultsAndHidesThePassword) {
    EXPECT_FALSE(control<QCheckBox>("chRelay")->isChecked());
    EXPECT_EQ(control<QSpinBox>("eRelayPort")->value(), 8000);
    EXPECT_EQ(control<QLineEdit>("eRelayMount")->text(), u"/marvolin"_s);
    EXPECT_EQ(control<QLineEdit>("eRelayUser")->text(), u"source"_s);
    EXPECT_EQ(control<QLineEdit>("eRelayPassword")->echoMode(), QLineEdit::Password);
    for (const char* name : {"eRelayHost", "eRelayPassword", "eRelayName", "eRelayGenre", "eRelayDescription"})
        EXPECT_FALSE(control<QWidget>(name)->accessibleName().isEmpty()) << name;
    control<QLineEdit>("eRelayPassword")->setText(u"секрет"_s);
    // setText does not emit textEdited, which Qt sends only for edits by the user, so the signal
    // is emitted by hand for the form to take the value.
    Q_EMIT control<QLineEdit>("eRelayPassword")->textEdited(u"секрет"_s);
    click("sButton3");
    // Once the file holds a password it must be readable by its owner and neither readable nor
    // writable by group or others.
    const auto permissions = QFile::permissions(iniPath());
    EXPECT_TRUE(permissions.testFlag(QFileDevice::ReadOwner));
    EXPECT_EQ(permissions &
                  (QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ReadOther | QFileDevice::WriteOther),
              QFileDevice::Permissions())
        << "the file that holds the password is its owner's alone";
    // The lines checked stop before the password, and they fix the section's order from chRelay to
    // eRelayPort.
    EXPECT_TRUE(readUtf8(iniPath()).contains(u"[tabRelay]\r\nchRelay=0\r\neRelayHost=\r\neRelayPort=8000\r\n"_s));
}

TEST_F(SettingsFormTest, TheAirPageWatchesForSilenceOutOfTheBoxAndPicksItsFoldersThroughThePrompt) {
    EXPECT_TRUE(control<QCheckBox>("chSilenceWatchdog")->isChecked());
    EXPECT_EQ(control<QSpinBox>("eSilenceThreshold")->value(), -50);
    EXPECT_EQ(control<QSpinBox>("eSilenceSeconds")->value(), 15);
    EXPECT_EQ(control<QSpinBox>("eRecordAirDays")->value(), 30);
    for (const char* name : {"chStartOnAir", "chAutostart", "chRecordAir"})
        EXPECT_FALSE(control<QCheckBox>(name)->isChecked()) << name;
    for (const char* name : {"eSilenceThreshold", "eSilenceSeconds", "eFallbackFolder", "bFallbackFolder",
                             "eRecordAirFolder", "bRecordAirFolder", "eRecordAirDays"})
        EXPECT_FALSE(control<QWidget>(name)->accessibleName().isEmpty()) << name;
    // The folder button takes its path from the prompt's queued text answer.
    prompt.textAnswers = {u"/music/fallback"_s};
    click("bFallbackFolder");
    EXPECT_EQ(control<QLineEdit>("eFallbackFolder")->text(), u"/music/fallback"_s);
    click("sButton3");
    EXPECT_TRUE(
        readUtf8(iniPath()).contains(u"[tabAir]\r\nchSilenceWatchdog=1\r\neSilenceThreshold=-50\r\n"
                                     u"eSilenceSeconds=15\r\neFallbackFolder=/music/fallback\r\n"_s))
        << readUtf8(iniPath()).toStdString();
}

TEST_F(SettingsFormTest, SpectrumSlidersShowTheirValues) {
    control<QSlider>("tbSPCTSpeed")->setValue(25);
    // The label shows the slider value divided by ten with two decimals in the system locale: 25
    // gives 2.50, or 2,50 where the comma is the decimal mark.
    EXPECT_EQ(control<QLabel>("lSPCTSpeed")->text(), QLocale::system().toString(2.5, 'f', 2));
    EXPECT_EQ(options.integer(Opt::tbSPCTSpeed), 25);
    control<QSlider>("tbSPCTCount")->setValue(0);
    EXPECT_EQ(control<QLabel>("lSPCTCount")->text(), u"0"_s);
}

TEST_F(SettingsFormTest, ApplyStoresCancelKeepsChangesInMemoryOnly) {
    // The click changes the option in Options at once; cancelling keeps that change in memory and
    // writes no file, and applying later writes chCheckUpdates=0.
    control<QCheckBox>("chCheckUpdates")->click();
    click("sButton1");  // Отмена
    EXPECT_FALSE(options.flag(Opt::chCheckUpdates));
    EXPECT_FALSE(QFile::exists(iniPath()));

    // Choosing the custom address enables its field, disables the list and unchecks the other
    // radio button, and both radio states are written.
    control<QRadioButton>("rbIPCustom")->click();
    EXPECT_TRUE(control<QWidget>("eMyCustomIP")->isEnabled());
    EXPECT_FALSE(control<QWidget>("cbMyIPAdress")->isEnabled());
    EXPECT_FALSE(control<QRadioButton>("rbSelectIP")->isChecked());
    click("sButton3");  // Применить
    const QString ini = readUtf8(iniPath());
    EXPECT_TRUE(ini.contains(u"chCheckUpdates=0"_s));
    EXPECT_TRUE(ini.contains(u"rbSelectIP=0\r\nrbIPCustom=1"_s));
    EXPECT_TRUE(prompt.shown.isEmpty());
}

TEST_F(SettingsFormTest, TheAutoFillPageStartsOffAndKeepsThePoolByName) {
    EXPECT_FALSE(control<QCheckBox>("chAutoFill")->isChecked());
    EXPECT_EQ(control<QSpinBox>("eAutoFillAhead")->value(), 3);
    EXPECT_EQ(control<QSpinBox>("eArtistSeparation")->value(), 60);
    EXPECT_EQ(control<QSpinBox>("eTitleSeparation")->value(), 180);
    EXPECT_EQ(control<QSpinBox>("eArtistSeparation")->accessibleName(), u"Не повторять исполнителя, мин"_s);
    options.setItems(Opt::cbAutoFillPool, {u"Вся библиотека"_s, u"Рок"_s, u"Утро"_s});
    auto* pool = control<QComboBox>("cbAutoFillPool");
    EXPECT_EQ(pool->currentText(), u"Вся библиотека"_s);
    pool->setCurrentIndex(2);
    // setCurrentIndex alone does not emit textActivated, which Qt sends only on the user's choice,
    // so it is emitted by hand; the file keeps the pool by its text, not its index.
    Q_EMIT pool->textActivated(pool->currentText());
    control<QCheckBox>("chAutoFill")->click();
    click("sButton3");  // Применить
    const QString ini = readUtf8(iniPath());
    EXPECT_TRUE(ini.contains(u"[tabAutoFill]\r\nchAutoFill=1\r\neAutoFillAhead=3\r\ncbAutoFillPool=Утро\r\n"_s))
        << ini.toStdString();
}

// The dialog shows the options and writes none of its own: opened on a stored file and cancelled, the save at
// exit gives the same file.
TEST_F(SettingsFormTest, OpeningAndCancellingLeavesTheSettingsFileAsItWas) {
    // The stored file holds port 9100 and the skin on, while memory goes back to 8000 and off; the
    // dialog opened next must show 9100, and neither cancelling nor the save at exit may change a
    // byte of the file.
    options.setInteger(Opt::ePort, 9100);
    options.setFlag(Opt::chUseSkin, true);
    ASSERT_TRUE(store.SaveSettings());
    const QByteArray before = readBytes(iniPath());
    options.setInteger(Opt::ePort, 8000);
    options.setFlag(Opt::chUseSkin, false);

    SettingsForm opened{options, store, prompt};
    opened.show();
    EXPECT_EQ(opened.findChild<QSpinBox*>(u"ePort"_s)->value(), 9100);
    opened.findChild<QPushButton*>(u"sButton1"_s)->click();  // Отмена
    EXPECT_FALSE(opened.isVisible());
    EXPECT_EQ(readBytes(iniPath()), before);
    ASSERT_TRUE(store.SaveSettings());  // what exit does
    EXPECT_EQ(readBytes(iniPath()), before);
}

TEST_F(SettingsFormTest, DefaultsButtonThenCancelLeavesTheSameSettingsAtExit) {
    control<QSpinBox>("ePort")->setValue(9100);
    // OK writes the file with port 9100; the defaults button then deletes the file but leaves the
    // field at 9100, and after cancelling, the save at exit writes the same bytes as before.
    click("sButton2");  // OK
    const QByteArray before = readBytes(iniPath());

    click("sButton4");  // По умолчанию
    EXPECT_FALSE(QFile::exists(iniPath()));
    EXPECT_EQ(control<QSpinBox>("ePort")->value(), 9100);
    click("sButton1");
    ASSERT_TRUE(store.SaveSettings());  // what exit does
    EXPECT_EQ(readBytes(iniPath()), before);
}

TEST_F(SettingsFormTest, FailedSaveIsReported) {
    // Removing the Texts folder makes the apply fail, and exactly one message reports it.
    QDir(QDir(dir.path()).filePath(u"Texts"_s)).removeRecursively();
    click("sButton3");
    ASSERT_EQ(prompt.shown.size(), 1);
    EXPECT_TRUE(prompt.shown[0].contains(u"Не удалось сохранить настройки"_s));
}

}  // namespace

namespace {

TEST_F(SettingsFormTest, ThePreListenDeviceIsChosenByNameAndAGoneOneStaysShown) {
    options.setItems(Opt::cbPreviewDevice, {u"По умолчанию"_s, u"Колонки"_s, u"Наушники"_s});
    auto* devices = control<QComboBox>("cbPreviewDevice");
    // Three devices are offered, the first chosen; Down moves to the second, stored by its name.
    EXPECT_EQ(devices->count(), 3);
    EXPECT_EQ(devices->currentText(), u"По умолчанию"_s) << "the default device first, and chosen";

    devices->setFocus();
    QTest::keyClick(devices, Qt::Key_Down);
    EXPECT_EQ(options.text(Opt::cbPreviewDevice), u"Колонки"_s);

    // A stored name absent from the list is added as a fourth item and chosen, so it stays
    // visible.
    options.setText(Opt::cbPreviewDevice, u"USB-гарнитура"_s);  // stored, but not on this machine now
    EXPECT_EQ(devices->count(), 4);
    EXPECT_EQ(devices->currentText(), u"USB-гарнитура"_s);
}

TEST_F(SettingsFormTest, PluginListsHandOverTheChosenFileAndPicturesReachTheSpectrum) {
    // The first folder has two files and the second none; activating the second file sends the
    // folder and the file name joined with a slash.
    form.showPluginFiles(u"/p/SFX_SVPplugins"_s, {u"a.so"_s, u"b.so"_s}, u"/p/BBplugin"_s, {});
    auto* left = control<QListWidget>("lbSFXsvp");
    EXPECT_EQ(left->count(), 2);
    EXPECT_EQ(left->currentRow(), 0) << "the first entry is selected";
    EXPECT_EQ(control<QListWidget>("lbSFXdll")->count(), 0);
    QSignalSpy chosen(&form, &SettingsForm::pluginChosen);
    Q_EMIT left->itemActivated(left->item(1));
    ASSERT_EQ(chosen.size(), 1);
    EXPECT_EQ(chosen.first().first().toString(), u"/p/SFX_SVPplugins/b.so"_s);

    const QString picture = QDir(dir.path()).filePath(u"bg.png"_s);
    // A 20 by 10 red picture answers the first file question; the second answer is the settings
    // file, which gives a message and no signal, so only the load and the removal emit, the
    // removal with a null image.
    QImage red(20, 10, QImage::Format_RGB32);
    red.fill(Qt::red);
    ASSERT_TRUE(red.save(picture));
    QSignalSpy background(&form, &SettingsForm::spectrumBackgroundChosen);
    prompt.fileAnswers.push_back({picture});
    click("sButton5");
    prompt.fileAnswers.push_back({QDir(dir.path()).filePath(u"settings.ini"_s)});
    click("sButton5");
    EXPECT_EQ(prompt.shown.last(),
              u"Marvolin|Не удалось открыть изображение \""_s + QDir(dir.path()).filePath(u"settings.ini"_s) + u"\"."_s)
        << "not a picture";
    click("sButton6");
    ASSERT_EQ(background.size(), 2);
    EXPECT_EQ(background.at(0).first().value<QImage>().pixelColor(3, 3), QColor(Qt::red));
    EXPECT_TRUE(background.at(1).first().value<QImage>().isNull()) << "removed";
}

}  // namespace
