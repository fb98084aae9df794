#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <chrono>
#include <optional>

#include "services/http_get.h"

class EventLog;
class Options;

// The icons a tray balloon can carry.
enum class BalloonKind {
    None,
    Error,
    Information,
};

// What a downloaded update file says: the newest build, its version text and its download page (the last two
// only when the file has them).
struct UpdateFile {
    int build = 0;
    std::optional<QString> version;
    std::optional<QString> downloadPage;
};

// Reads the lines of an update file. Empty with `fault` set when the header is right but the build is not a
// number; empty without a fault when the header is wrong.
std::optional<UpdateFile> parseUpdateFile(const QStringList& lines, QString* fault);

// Tells the operator whether a newer build exists: downloads the update file from the address of the option
// `UpdateURL` into "Update.dat" beside the program, compares its build with the program's own, says so in a
// balloon and deletes the file. The download runs in the background under a time limit that holds from the first
// byte, with its header and body capped; a manual check reports every outcome, the start-up check only a newer
// build. Faulty files end the check with a line in Errors.txt. While no address is set the check does nothing.
// GUI thread.
class UpdateCheck : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kTimeLimit{10000};
    static constexpr qint64 kMostBytes = 64 * 1024;
    static constexpr qint64 kMostHeaderBytes = 32 * 1024;

    UpdateCheck(QString appPath, int ownBuild, Options& options, EventLog& log, QObject* parent = nullptr);

    // Starts a check; while one runs, or while no address is set, the request is ignored.
    void CheckForUpdates(bool manual);
    bool running() const { return m_http.running(); }

Q_SIGNALS:
    void ShowBalloon(const QString& title, const QString& text, BalloonKind kind, int milliseconds);
    // A newer build: its download page, always a web address.
    void updateAnnounced(const QString& downloadPage);
    void finished();

private:
    void downloaded(const HttpReply& reply);
    void readUpdateFile(bool manual);
    void fail(bool manual, const QString& reason);
    QString updateFilePath() const;

    QString m_appPath;
    int m_ownBuild;
    Options& m_options;
    EventLog& m_log;
    HttpGet m_http;
    bool m_manual = false;  // of the check that runs
};
