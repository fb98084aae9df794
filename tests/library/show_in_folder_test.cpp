#include "library/show_in_folder.h"

#include <QDBusConnection>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include "tests/support/files.h"
#include "tests/support/private_bus.h"

using namespace Qt::StringLiterals;

namespace {

// The file manager's side of the call, as a desktop's file manager offers it.
class FileManagerService : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")
public:
    // URIs from every ShowItems call, appended in arrival order; the tests poll it until it is
    // non-empty.
    QStringList shown;

public Q_SLOTS:
    // Q_SCRIPTABLE together with ExportScriptableSlots at registration is what makes this slot
    // callable over the bus.
    Q_SCRIPTABLE void ShowItems(const QStringList& uris, const QString& startupId) {
        Q_UNUSED(startupId);
        shown << uris;
    }
};

class ShowInFolderTest : public ::testing::Test {
protected:
    ShowInFolderTest() {
        // Stands in for xdg-open: writes the folder it was given.
        writeBytes(opener, "#!/bin/sh\nprintf '%s' \"$1\" > \"$0.out\"\n");
        // The owner execute bit lets the script be run directly by its path.
        QFile::setPermissions(opener, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        writeBytes(file, "audio");
    }
    QTemporaryDir dir;
    const QString opener = dir.filePath(u"opener"_s);
    const QString file = dir.filePath(u"Группа крови.mp3"_s);
};

TEST_F(ShowInFolderTest, TheFileManagerShowsTheFileSelected) {
    PrivateBus bus;
    ASSERT_FALSE(bus.address.isEmpty());
    QDBusConnection service = QDBusConnection::connectToBus(bus.address, u"file-manager"_s);
    FileManagerService manager;
    ASSERT_TRUE(
        service.registerObject(u"/org/freedesktop/FileManager1"_s, &manager, QDBusConnection::ExportScriptableSlots));
    ASSERT_TRUE(service.registerService(u"org.freedesktop.FileManager1"_s));

    ShowInFolder(file, QDBusConnection::connectToBus(bus.address, u"program"_s), opener);
    // qWaitFor spins this thread's event loop, which is where the bus call reaches manager.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !manager.shown.isEmpty(); }, 10000));
    EXPECT_EQ(manager.shown, QStringList{QUrl::fromLocalFile(file).toString()});
    EXPECT_TRUE(manager.shown.front().startsWith(u"file:///"_s));
    // Named connections stay registered until they are disconnected by name, so each test drops
    // its own.
    QDBusConnection::disconnectFromBus(u"file-manager"_s);
    QDBusConnection::disconnectFromBus(u"program"_s);
}

TEST_F(ShowInFolderTest, WithoutAFileManagerTheFolderIsOpened) {
    PrivateBus bus;
    ASSERT_FALSE(bus.address.isEmpty());
    ShowInFolder(file, QDBusConnection::connectToBus(bus.address, u"lonely"_s), opener);
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFileInfo::exists(opener + u".out"_s); }, 10000));
    // The output file can exist before printf has finished writing, so the content is waited for
    // separately.
    EXPECT_TRUE(QTest::qWaitFor([&] { return readUtf8(opener + u".out"_s) == dir.path(); }, 10000));
    QDBusConnection::disconnectFromBus(u"lonely"_s);
}

}  // namespace

#include "show_in_folder_test.moc"
