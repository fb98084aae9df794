/*
 * Checks for a newer build in steps driven by signals. CheckForUpdates checks the address and
 * starts a capped HTTP download; downloaded() writes the reply into the update file beside the
 * program; readUpdateFile() reads it, deletes it, parses it and compares its build with the
 * program's own. After a download has started, every outcome ends with finished(). Error and "no
 * update" balloons appear only for a manual check, while a newer build is always announced.
 * m_manual carries the manual flag from the start of the check to the reply.
 */
#include "services/update_check.h"

#include <QFile>
#include <QUrl>

#include <utility>

#include "services/event_log.h"
#include "services/options.h"
#include "services/text_files.h"

using namespace Qt::StringLiterals;

namespace {

const QString kErrorTitle = u"Ошибка обновления"_s;
const QString kCheckFailed = u"Не удалось проверить наличие обновлений."_s;

bool isWebAddress(const QUrl& url) {
    return url.isValid() && !url.host().isEmpty() && (url.scheme() == u"http"_s || url.scheme() == u"https"_s);
}

}  // namespace

std::optional<UpdateFile> parseUpdateFile(const QStringList& lines, QString* fault) {
    // A missing or different first line returns empty without setting fault, which readUpdateFile
    // treats as an unreadable file rather than a faulty one.
    if (lines.isEmpty() || lines[0] != u"Marvolin Update"_s)
        return std::nullopt;
    bool ok = false;
    UpdateFile file;
    if (lines.size() > 1)
        file.build = lines[1].trimmed().toInt(&ok);
    // A file with only the header line leaves ok false and is reported as a non-numeric build. A
    // second line of " 42 " gives build 42, because the line is trimmed first.
    if (!ok) {
        *fault = u"Номер сборки в файле обновления не является числом"_s;
        return std::nullopt;
    }
    // Version and page stay unset when their lines are missing. An empty line still sets them, to
    // an empty string.
    if (lines.size() > 2)
        file.version = lines[2];
    if (lines.size() > 3)
        file.downloadPage = lines[3].trimmed();
    return file;
}

UpdateCheck::UpdateCheck(QString appPath, int ownBuild, Options& options, EventLog& log, QObject* parent)
    : QObject(parent), m_appPath(std::move(appPath)), m_ownBuild(ownBuild), m_options(options), m_log(log) {
    connect(&m_http, &HttpGet::finished, this, &UpdateCheck::downloaded);
}

QString UpdateCheck::updateFilePath() const {
    return m_appPath + u"Update.dat"_s;
}

void UpdateCheck::CheckForUpdates(bool manual) {
    const QString text = m_options.text(Opt::UpdateURL).trimmed();
    // A request made while a download runs is dropped, and so is any check while the option is
    // blank.
    if (running() || text.isEmpty())
        return;
    const QUrl address(text);
    if (!isWebAddress(address)) {
        fail(manual, u"Адрес файла обновлений не является веб-адресом: "_s + text);
        return;
    }
    m_manual = manual;
    HttpLimits limits;
    limits.connect = kTimeLimit;
    limits.idle = kTimeLimit;
    limits.overall = kTimeLimit;
    // The file is a few lines; anything much bigger is not an update file.
    limits.mostHeaderBytes = kMostHeaderBytes;
    limits.mostBodyBytes = kMostBytes;
    m_http.start(address, limits);
}

void UpdateCheck::downloaded(const HttpReply& reply) {
    QString error;
    // A failed download and a failed write end the same way: nothing is logged, and only a manual
    // check is told.
    if (!reply.ok || !writeFileAtomically(updateFilePath(), reply.body, &error)) {
        if (m_manual)
            Q_EMIT ShowBalloon(kErrorTitle, u"Не удалось подключиться к серверу."_s, BalloonKind::Error, 4000);
        Q_EMIT finished();
        return;
    }
    readUpdateFile(m_manual);
}

void UpdateCheck::readUpdateFile(bool manual) {
    const auto content = readTextFile(updateFilePath());
    // The file is deleted right after reading and before parsing, so it does not stay behind
    // whatever the result is.
    QFile::remove(updateFilePath());
    QString fault;
    const auto file = parseUpdateFile(content ? content->lines : QStringList(), &fault);
    if (!file && !fault.isEmpty()) {
        fail(manual, fault);
        return;
    }
    if (!file) {
        if (manual)
            Q_EMIT ShowBalloon(kErrorTitle, kCheckFailed, BalloonKind::Error, 6000);
        Q_EMIT finished();
        return;
    }
    // An equal build counts as up to date: build 120 against the program's own 120 reports no
    // update.
    if (file->build <= m_ownBuild) {
        if (manual)
            Q_EMIT ShowBalloon(u"Обновления недоступны"_s, u"Вы используете последнюю версию."_s, BalloonKind::None,
                               5000);
        Q_EMIT finished();
        return;
    }
    // Only a web address is ever handed to the browser.
    if (!file->version || !file->downloadPage || !isWebAddress(QUrl(*file->downloadPage))) {
        fail(manual, u"Файл обновления не содержит версии или веб-адреса страницы загрузки"_s);
        return;
    }
    Q_EMIT updateAnnounced(*file->downloadPage);
    Q_EMIT ShowBalloon(u"Доступно обновление"_s,
                       u"Доступна новая версия "_s + *file->version +
                           u"\n\nКликните на это сообщение чтобы перейти на страницу загрузки."_s,
                       BalloonKind::Information, 10000);
    Q_EMIT finished();
}

// Every fault is logged, manual or not. A manual check sees only the generic message, not the
// reason.
void UpdateCheck::fail(bool manual, const QString& reason) {
    m_log.LogError(reason);
    if (manual)
        Q_EMIT ShowBalloon(kErrorTitle, kCheckFailed, BalloonKind::Error, 6000);
    Q_EMIT finished();
}
