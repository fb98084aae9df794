#pragma once

#include <QObject>
#include <QString>

class EventLog;
class Options;
class TBassSimpleServer;

// The recording of the air as the options ask for it: it runs while the stream is on and "Записывать эфир" is
// ticked with a folder named, and follows a change of the options when they are saved. A recording that fails
// (a full disk) is logged and told, and stays off until the next start of the air or save of the options; the
// stream goes on. GUI thread.
class AirRecording : public QObject {
    Q_OBJECT
public:
    AirRecording(Options& options, TBassSimpleServer& server, EventLog& log, QObject* parent = nullptr);
    ~AirRecording() override;

    // Starts, restarts or ends the recording to match the options and the stream.
    void apply();

Q_SIGNALS:
    // Something the operator should see at once.
    void alert(const QString& text);

private:
    void failed(const QString& reason);

    Options& m_options;
    TBassSimpleServer& m_server;
    EventLog& m_log;
    QString m_folder;  // where the running recording writes; empty while none runs
    int m_days = 0;
};
