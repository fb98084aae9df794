/*
 * Keeps the server's air recorder in step with the options. apply() runs on each change of the
 * server's active state and can also be called directly. Failures that the recorder reports are
 * posted to the GUI thread before they touch any state here.
 */
#include "station/air_recording.h"

#include <QDir>

#include "audio/bass_simple_server.h"
#include "services/event_log.h"
#include "services/gui_post.h"
#include "services/options.h"

using namespace Qt::StringLiterals;

AirRecording::AirRecording(Options& options, TBassSimpleServer& server, EventLog& log, QObject* parent)
    : QObject(parent), m_options(options), m_server(server), m_log(log) {
    connect(&m_server, &TBassSimpleServer::activeChanged, this, &AirRecording::apply);
}

AirRecording::~AirRecording() {
    m_server.airRecorder().stop();
}

void AirRecording::apply() {
    engine::AirRecorder& recorder = m_server.airRecorder();
    const QString folder = m_options.text(Opt::eRecordAirFolder).trimmed();
    const int days = m_options.integer(Opt::eRecordAirDays);
    const bool wanted = m_server.Active() && m_options.flag(Opt::chRecordAir) && !folder.isEmpty();
    // Nothing changes when the running recording already matches the folder and the days; any
    // difference restarts it.
    if (wanted && recorder.recording() && folder == m_folder && days == m_days)
        return;
    if (recorder.recording()) {
        recorder.stop();
        m_log.LogEvent(u"Запись эфира остановлена"_s);
    }
    // Cleared before the decision, so m_folder is empty whenever no recording gets started.
    m_folder.clear();
    if (!wanted)
        return;
    m_folder = folder;
    m_days = days;
    recorder.start({QDir(folder).absolutePath().toStdString(), days}, [this](const std::string& reason) {
        // The reason is copied into the posted lambda, so failed() runs on the GUI thread with its
        // own copy of the text.
        postToGui(this, [this, text = QString::fromStdString(reason)] { failed(text); });
    });
    m_log.LogEvent(u"Запись эфира в папку "_s + folder);
}

void AirRecording::failed(const QString& reason) {
    m_folder.clear();
    const QString text =
        u"Запись эфира остановлена: не удалось записать файл ("_s + reason + u"). Радиопоток продолжается."_s;
    m_log.LogError(text);
    Q_EMIT alert(text);
}
