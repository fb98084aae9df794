#include "library/show_in_folder.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QFileInfo>
#include <QProcess>
#include <QUrl>

using namespace Qt::StringLiterals;

namespace {

// A file manager that is started by the call may take a while to answer.
constexpr int kAnswerTimeoutMs = 10000;

}  // namespace

void ShowInFolder(const QString& path, const QDBusConnection& bus, const QString& opener) {
    QDBusMessage call =
        QDBusMessage::createMethodCall(u"org.freedesktop.FileManager1"_s, u"/org/freedesktop/FileManager1"_s,
                                       u"org.freedesktop.FileManager1"_s, u"ShowItems"_s);
    call << QStringList{QUrl::fromLocalFile(path).toString()} << QString();
    const QString folder = QFileInfo(path).absolutePath();
    // Asked without waiting, so the window stays responsive while the file manager starts.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, kAnswerTimeoutMs));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                     [folder, opener](QDBusPendingCallWatcher* w) {
                         if (w->isError())
                             QProcess::startDetached(opener, {folder});
                         w->deleteLater();
                     });
}
