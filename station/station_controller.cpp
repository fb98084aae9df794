#include "station/station_controller.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QHostAddress>
#include <QScopedValueRollback>

#include <algorithm>
#include <cmath>
#include <utility>

#include "audio/audio_library.h"
#include "audio/bass_simple.h"
#include "audio/bass_simple_server.h"
#include "audio/engine/engine.h"
#include "library/library_table.h"
#include "library/loudness_gain.h"
#include "services/event_log.h"
#include "services/options.h"
#include "services/prompt.h"
#include "services/text_files.h"
#include "station/listener_monitor.h"
#include "station/on_air_list.h"
#include "station/relay_settings.h"
#include "station/silence_watchdog.h"
#include "station/site_reporter.h"
#include "station/station_vars.h"
#include "station/transition_plan.h"

using namespace Qt::StringLiterals;

StationController::StationController(const Parts& parts, const QString& appPath, QObject* parent)
    : QObject(parent),
      m_parts(parts),
      m_translationList(QDir(appPath).filePath(u"TranslationList.txt"_s)),
      m_fallback([&options = parts.options] { return options.text(Opt::eFallbackFolder); }),
      m_marker(appPath) {
    connect(&m_parts.player, &TBassSimple::OnEndPlay, this, &StationController::trackEnded);
    // The encoder hears the track while it plays and the quiet tone otherwise, so listeners stay connected; it
    // leaves the player's channel before that channel is freed.
    connect(&m_parts.player, &TBassSimple::OnServerPlay, this,
            [this] { m_parts.server.AttachPlayer(&m_parts.player); });
    connect(&m_parts.player, &TBassSimple::OnServerStop, this,
            [this] { m_parts.server.AttachSilence(&m_parts.player); });
    connect(&m_parts.list, &OnAirList::rowsInserted, this,
            [this](const QModelIndex&, int first, int) { entriesAdded(first); });
    connect(&m_parts.player, &TBassSimple::channelFailed, this, &StationController::streamFailed);
    // The next track became audible (a transition): the station's change happens now.
    connect(&m_parts.player, &TBassSimple::OnNextPlay, this, &StationController::handOver);
    // Whatever changes the list may change what plays next: the next deck follows, once per burst of changes.
    m_prepareTimer.setSingleShot(true);
    m_prepareTimer.setInterval(0);
    connect(&m_prepareTimer, &QTimer::timeout, this, &StationController::prepareNext);
    const auto later = [this] { m_prepareTimer.start(); };
    connect(&m_parts.list, &OnAirList::rowsInserted, this, later);
    connect(&m_parts.list, &OnAirList::rowsRemoved, this, later);
    connect(&m_parts.list, &OnAirList::rowsMoved, this, later);
    connect(&m_parts.list, &OnAirList::modelReset, this, later);
    connect(&m_parts.list, &OnAirList::dataChanged, this, later);
    connect(&m_parts.server, &TBassSimpleServer::encoderDied, this, [this](int retrySeconds) {
        const QString text = u"Кодировщик остановился, радиопоток прерван. Повторный запуск через "_s +
                             QString::number(retrySeconds) + u" с."_s;
        m_parts.log.LogError(text);
        Q_EMIT alert(text);
        Q_EMIT streamStateChanged();
    });
    connect(&m_parts.server, &TBassSimpleServer::startFailed, this, [this](const AudioResult& failure) {
        showFailure(m_parts.prompt, failure);
        m_parts.log.LogError(u"Радиопоток не запущен: проверьте кодировщик, адрес и порт в настройках"_s);
        Q_EMIT streamStateChanged();
    });
    // Counts the library cannot store now are kept there; the operator hears of it at once.
    connect(&m_parts.library, &LibraryTable::rotationsHeld, this, &StationController::alert);
    connect(&m_parts.server, &TBassSimpleServer::encoderRestarted, this, [this] {
        m_parts.log.LogEvent(u"Кодировщик перезапущен, радиопоток восстановлен"_s);
        Q_EMIT streamStateChanged();
    });
}

bool StationController::streamInterrupted() const {
    return m_onAir && m_parts.server.Active() && !m_parts.server.encoderRunning();
}

void StationController::reportFailure(const AudioResult& failure) {
    m_parts.log.LogError(failure.text().simplified());
    Q_EMIT alert(failure.text());
}

bool StationController::removePreviousMode() const {
    return m_parts.options.flag(Opt::rbPlayModeRemovePrev);
}

void StationController::StartStation() {
    Q_EMIT aboutToAdvance();
    if (m_parts.list.count() == 0) {
        m_parts.prompt.message(u"Marvolin"_s, u"Эфир не заполнен! Добавьте аудиозаписи."_s, Prompt::Icon::Warning);
        return;
    }
    if (m_parts.options.selectedItem(Opt::cbMyIPAdress).isEmpty()) {
        m_parts.prompt.message(u"Marvolin"_s, u"Укажите в настройках какой IP адрес компьютера использовать."_s,
                               Prompt::Icon::Warning);
        return;
    }
    const bool resuming = m_onAir && m_parts.player.Status() == PlayerStatus::Paused;
    m_onAir = true;
    m_failuresInRow = 0;
    m_silentSkips = 0;
    if (resuming) {
        // A paused track goes on where it stopped: no new airing, no report.
        if (const AudioResult resumed = m_parts.player.Pause(); !resumed.ok())
            reportFailure(resumed);
        Q_EMIT statusPicture(m_parts.player.Status() == PlayerStatus::Paused ? StationPicture::Paused
                                                                             : StationPicture::OnAir);
    } else {
        const int index = m_parts.list.currentIndex();
        SwitchTrack(index < 0 || index >= m_parts.list.count() ? 0 : index);
    }

    // A running stream keeps its listeners through a resume.
    TBassSimpleServer& server = m_parts.server;
    if (!resuming || !server.Active()) {
        const TBassSimpleServer::Settings settings = serverSettings();
        m_siteReportSettings = siteReportSettings();
        showFailure(m_parts.prompt, server.Start(settings, &m_parts.player));
        // The safe default reaches no one else: say so once per start.
        if (server.Active() && QHostAddress(settings.IPADDR.trimmed()).isLoopback()) {
            const QString text =
                u"Радио доступно только на этом компьютере. Чтобы вас слышали другие, выберите адрес в настройках."_s;
            m_parts.log.LogEvent(text);
            Q_EMIT notice(text);
        }
    }

    Q_EMIT ShowNowPlaying();
    Q_EMIT radioUrlEnabled(true);
    if (server.Active())
        m_parts.log.LogEvent(u"Радиостанция запущена"_s);
    else
        m_parts.log.LogError(u"Радиопоток не запущен: проверьте кодировщик, адрес и порт в настройках"_s);
}

TBassSimpleServer::Settings StationController::serverSettings() const {
    TBassSimpleServer::Settings settings = m_parts.server.settings();
    settings.IPADDR = m_parts.options.flag(Opt::rbSelectIP) ? m_parts.options.selectedItem(Opt::cbMyIPAdress)
                                                            : m_parts.options.text(Opt::eMyCustomIP);
    settings.Port = m_parts.options.integer(Opt::ePort);
    settings.BitRateLame = m_parts.options.selectedItem(Opt::cbBitrate);
    settings.MaxUserCount = m_parts.options.integer(Opt::eMaxUsers);
    const QString name = m_parts.options.text(Opt::eRelayName).trimmed();
    settings.StationName = name.isEmpty() ? TBassSimpleServer::Settings{}.StationName : name;
    settings.relay = relaySettingsOf(m_parts.options);
    return settings;
}

StationController::SiteReportSettings StationController::siteReportSettings() const {
    const Options& options = m_parts.options;
    return {options.text(Opt::eIntegrationHost), options.flag(Opt::chUseIntegration),
            options.flag(Opt::chShowListenCountOnSite)};
}

void StationController::applySavedSettings() {
    if (!m_onAir || !m_parts.server.Active())
        return;
    if (m_parts.server.applyOnAir(serverSettings()))
        m_parts.prompt.message(u"Marvolin"_s,
                               u"Новый адрес или порт радиопотока начнёт действовать после перезапуска эфира: "
                               u"остановите радио и запустите его снова."_s,
                               Prompt::Icon::Information);
    // A site named or switched on just now hears of the track on air at once, not at the next change.
    if (const SiteReportSettings site = siteReportSettings(); site != std::exchange(m_siteReportSettings, site))
        reportOnAir();
}

void StationController::PauseStation() {
    if (const AudioResult toggled = m_parts.player.Pause(); !toggled.ok()) {
        // Nothing changed: the track stays paused.
        reportFailure(toggled);
        return;
    }
    const PlayerStatus status = m_parts.player.Status();
    if (status == PlayerStatus::Paused) {
        Q_EMIT statusPicture(StationPicture::Paused);
        m_parts.log.LogEvent(u"Радиостанция приостановлена"_s);
    } else if (status == PlayerStatus::Playing) {
        Q_EMIT statusPicture(StationPicture::OnAir);
    }
    Q_EMIT radioUrlEnabled(true);
}

void StationController::StopStation() {
    if (m_parts.options.flag(Opt::chNotifyStopStation) &&
        !m_parts.prompt.askYesNo(u"Marvolin"_s, u"Вы действительно хотите остановить радиоэфир?"_s))
        return;
    stopAir();
}

bool StationController::stopForQuit(bool ask) {
    if (!m_onAir)
        return true;
    if (ask && m_parts.options.flag(Opt::chNotifyStopStation) &&
        !m_parts.prompt.askYesNo(u"Marvolin"_s, u"Радиостанция в эфире. Остановить радиоэфир и закрыть программу?"_s))
        return false;
    stopAir();
    return true;
}

void StationController::stopAir() {
    m_onAir = false;
    m_prepared.reset();
    m_marker.clear();
    if (m_onFallback)
        leaveFallback();
    m_stopAfterTrack = false;
    m_parts.server.Stop();
    m_parts.player.Stop();
    Q_EMIT stopped();
    m_parts.site.SendTrackInfo(u"Radio"_s, u"[OFF]"_s);
    m_parts.site.SendListenerCount(0);
    Q_EMIT radioUrlEnabled(false);
    m_parts.log.LogEvent(u"Радиостанция остановлена"_s);
}

void StationController::moveToTopAndRecord(int& index) {
    // The entry leaving the air goes into the history and off the list; the new one comes to the top. A start
    // or restart on the top entry, or a last remaining entry, leaves both alone: nothing has left the air.
    OnAirList& list = m_parts.list;
    const int leaving = m_parts.list.currentIndex();
    if (index == 0 || leaving < 0 || leaving >= list.count())
        return;
    const PlaylistEntry left = list.at(leaving);
    const auto id = m_parts.library.LookupTrackID(left.file);
    if (!id)
        return;
    AppendLineToFile(u'[' + EventLog::timeText(QDateTime::currentDateTime()) + u"] <ID: "_s + QString::number(*id) +
                         u"> "_s + left.artist + u" - "_s + left.title,
                     m_translationList);
    const PlaylistEntry next = list.at(index);
    list.removeAt(index);
    list.insert(0, next);
    list.removeAt(leaving + (leaving < index ? 1 : 0));
    list.UpdatePlaylistStatus();
    index = 0;
}

void StationController::SwitchTrack(int index) {
    OnAirList& list = m_parts.list;
    if (list.count() == 0)
        return;
    const QScopedValueRollback switching(m_switching, true);
    // Unplayable entries are skipped in this loop rather than by calling back in, so a long run of them (a list
    // on an unplugged drive) cannot exhaust the stack; the panel is refreshed once at the end.
    for (bool firstFailure = true;; firstFailure = false) {
        if (index < 0 || index >= list.count())
            index = 0;
        if (removePreviousMode())
            moveToTopAndRecord(index);
        const AudioResult played = playEntry(index);
        if (played.ok() || !m_onAir) {
            // Off air the operator asked for this very entry: a message box is the answer.
            showFailure(m_parts.prompt, played);
            break;
        }
        if (!skipFailure(played, firstFailure)) {
            listExhausted();
            break;
        }
        index = index >= list.count() - 1 ? 0 : index + 1;
    }
    Q_EMIT ShowNowPlaying();
}

bool StationController::skipFailure(const AudioResult& failure, bool tell) {
    // Dead air is worse than a skipped track: say why, then go on, unless every entry has failed in a row.
    if (tell)
        reportFailure(failure);
    else
        m_parts.log.LogError(failure.text().simplified());
    return ++m_failuresInRow < m_parts.list.count();
}

void StationController::listExhausted() {
    // A fallback folder that fails says so itself; without one the quiet tone carries the stream.
    if (m_fallback.configured()) {
        playFallback(u"ни одна запись эфира не воспроизводится"_s);
        return;
    }
    const QString none = u"Ни одна запись эфира не воспроизводится: эфир остановлен на тихом сигнале."_s;
    m_parts.log.LogError(none);
    Q_EMIT alert(none);
}

void StationController::streamFailed(const AudioResult& failure) {
    if (!m_onAir) {
        showFailure(m_parts.prompt, failure);
        Q_EMIT ShowNowPlaying();
    } else if (m_onFallback) {
        // A web address cannot be in the fallback folder, but the list's last one may fail late.
        playFallbackFile();
    } else if (skipFailure(failure, true)) {
        NextTrack(true);
    } else {
        listExhausted();
        Q_EMIT ShowNowPlaying();
    }
}

TransitionSettings StationController::transitionSettings() const {
    return {m_parts.options.flag(Opt::chTrimSilence), m_parts.options.integer(Opt::eCrossfadeSeconds)};
}

StationController::Span StationController::spanOf(const QString& file) const {
    Span span;
    if (!transitionSettings().trim)
        return span;
    if (const auto figures = m_parts.library.loudnessOf(file); figures && figures->cues) {
        span.cueIn = std::llround(figures->cues->first * engine::kSampleRate);
        span.cueOut = std::llround(figures->cues->second * engine::kSampleRate);
    }
    return span;
}

AudioResult StationController::playEntry(int index) {
    const PlaylistEntry entry = m_parts.list.at(index);
    m_parts.list.setCurrentIndex(index);
    // The gain is the channel's before its first sound, so the level never jumps audibly.
    m_parts.player.setGain(trackGain(m_parts.library, m_parts.options, entry.file));
    const Span span = spanOf(entry.file);
    m_parts.player.setCues(span.cueIn, span.cueOut);
    m_prepared = {};
    AudioResult played = m_parts.player.Play(entry.file);
    const PlayerStatus status = m_parts.player.Status();
    if (status == PlayerStatus::Playing || status == PlayerStatus::Paused)
        Q_EMIT trackStarted();
    if (!played.ok() || (m_onAir && status != PlayerStatus::Playing)) {
        Q_EMIT trackUnplayable(entry.file);
        return played.ok() ? AudioResult::failure(u"Marvolin"_s, u"Не удалось воспроизвести "_s + entry.file) : played;
    }
    // A web address is only proven once it plays: it may still fail (channelFailed).
    if (!m_parts.player.Radio())
        m_failuresInRow = 0;
    announce(index);
    return {};
}

void StationController::announce(int index) {
    const PlaylistEntry entry = m_parts.list.at(index);
    if (m_onFallback)
        leaveFallback();
    if (m_onAir)
        m_marker.write({index, entry.file});
    m_parts.log.LogEvent(u"Смена трека на "_s + entry.file);
    const AirNames names = airNames(entry);
    m_parts.site.SendTrackInfo(names.artist, names.title);
    // A jingle or station ID without a title tag leaves the station's name in the listeners' players.
    const bool scheduled = entry.origin == EntryOrigin::Schedule;
    m_parts.server.setStreamTitle(scheduled && entry.title.trimmed().isEmpty() ? serverSettings().StationName
                                                                               : names.text());
    // The rotation is counted without moving the library's current row: that is the operator's. The schedule's
    // items are no rotations.
    const auto id = m_parts.library.LookupTrackID(entry.file);
    if (id && !scheduled)
        m_parts.library.countRotation(*id);
    if (m_onAir)
        Q_EMIT trackAired(entry, id.value_or(0));
    askLoudnessOfNext(index);
    prepareNext();
}

int StationController::nextIndex() const {
    const int count = m_parts.list.count();
    const int current = m_parts.list.currentIndex();
    return current >= count - 1 || current < 0 ? 0 : current + 1;
}

void StationController::prepareNext() {
    m_prepareTimer.stop();
    const TransitionSettings settings = transitionSettings();
    TBassSimple& player = m_parts.player;
    // The operator's choice is on its way; a pause keeps what was prepared.
    if ((m_prepared && m_prepared->operatorSwitch) || player.Status() == PlayerStatus::Paused)
        return;
    // One entry replays itself, and a web address has no end to join.
    if (!m_onAir || !settings.on() || m_parts.list.count() < 2 || player.Radio() || m_onFallback || m_stopAfterTrack ||
        player.Status() != PlayerStatus::Playing)
        return cancelNext();
    const int index = nextIndex();
    const PlaylistEntry& entry = m_parts.list.at(index);
    if (m_prepared && m_prepared->index == index && m_prepared->file == entry.file && player.NextLoaded())
        return;
    if (!prepare(index, false))
        cancelNext();
}

bool StationController::prepare(int index, bool operatorSwitch) {
    const PlaylistEntry entry = m_parts.list.at(index);
    if (entry.file.left(4).compare(u"http"_s, Qt::CaseInsensitive) == 0)
        return false;
    TBassSimple& player = m_parts.player;
    const Span next = spanOf(entry.file);
    const int64_t nextSound =
        next.cueOut >= 0 ? next.cueOut - next.cueIn : int64_t{entry.seconds()} * engine::kSampleRate;
    const int64_t currentEnd = player.cueOutFrames();
    const int64_t currentSound = currentEnd >= 0 ? currentEnd - player.cueInFrames() : 0;
    const auto plan = transitionPlan(transitionSettings(), currentEnd, currentSound, nextSound, operatorSwitch);
    // A file that will not open is left to the change itself, which reports it as it always did.
    if (!player
             .PlayNext(entry.file, next.cueIn, next.cueOut, trackGain(m_parts.library, m_parts.options, entry.file),
                       plan)
             .ok())
        return false;
    m_prepared = Prepared{index, entry.file, operatorSwitch};
    return true;
}

void StationController::nextMeasured(qint64 id) {
    if (!m_prepared || m_prepared->operatorSwitch)
        return;
    if (const auto row = m_parts.library.loudnessOf(m_prepared->file); !row || row->id != id)
        return;
    m_prepared.reset();
    prepareNext();
}

void StationController::cancelNext() {
    m_prepared.reset();
    m_parts.player.CancelNext();
}

void StationController::handOver() {
    if (!m_prepared)
        return;
    // The entry prepared, where the list now has it.
    int index = m_prepared->index;
    const QString file = m_prepared->file;
    m_prepared.reset();
    OnAirList& list = m_parts.list;
    if (index >= list.count() || list.at(index).file != file) {
        const auto& entries = list.entries();
        const auto found =
            std::find_if(entries.begin(), entries.end(), [&file](const PlaylistEntry& e) { return e.file == file; });
        if (found == entries.end()) {
            // Gone from the list meanwhile: the air plays on from the list as it is.
            NextTrack(true);
            return;
        }
        index = static_cast<int>(found - entries.begin());
    }
    Q_EMIT aboutToAdvance();
    if (removePreviousMode())
        moveToTopAndRecord(index);
    list.setCurrentIndex(index);
    m_failuresInRow = 0;
    Q_EMIT trackStarted();
    announce(index);
    Q_EMIT ShowNowPlaying();
}

void StationController::askLoudnessOfNext(int index) {
    const int count = m_parts.list.count();
    if (count < 2)
        return;
    const QString next = m_parts.list.at(index + 1 < count ? index + 1 : 0).file;
    if (const auto figures = m_parts.library.loudnessOf(next); figures && figures->pending)
        Q_EMIT loudnessWanted(figures->id, next);
}

void StationController::NextTrack(bool force) {
    if (!force && m_parts.player.Status() != PlayerStatus::Playing)
        return;
    Q_EMIT aboutToAdvance();
    const int count = m_parts.list.count();
    if (count == 0) {
        if (m_onAir && force)
            playFallback(u"список эфира закончился"_s);
        return;
    }
    if (force)
        SwitchTrack(nextIndex());
    else
        operatorSwitch(nextIndex());
}

void StationController::PrevTrack() {
    if (m_parts.player.Status() != PlayerStatus::Playing)
        return;
    const int count = m_parts.list.count();
    if (count == 0)
        return;
    const int current = m_parts.list.currentIndex();
    operatorSwitch(current <= 0 || current >= count ? count - 1 : current - 1);
}

void StationController::switchToSelected() {
    if (m_parts.list.selected() < 0)
        return;
    m_silentSkips = 0;
    operatorSwitch(m_parts.list.selected());
}

void StationController::trackEnded() {
    // A track that played to its end proves the list plays, a web address included, and that the air is not dead.
    m_silentSkips = 0;
    if (m_onFallback) {
        playFallbackFile();
        return;
    }
    m_failuresInRow = 0;
    if (m_stopAfterTrack)
        stopAir();
    else
        NextTrack(true);
}

void StationController::entriesAdded(int first) {
    if (m_onAir && m_onFallback && !m_switching)
        SwitchTrack(first);
}

std::optional<double> StationController::levelOnAir() const {
    const TBassSimple& player = m_parts.player;
    if (!m_onAir || player.Status() != PlayerStatus::Playing || !player.Stream())
        return std::nullopt;
    const uint32_t level = player.library().engine().level(player.Stream());
    return levelToDb(std::max(level & 0xFFFF, level >> 16));
}

void StationController::silenceOnAir(int seconds) {
    const QString text = u"Тишина в эфире "_s + QString::number(seconds) + u" с: "_s + m_parts.player.filename() +
                         u". Включается следующая запись."_s;
    m_parts.log.LogError(text);
    Q_EMIT alert(text);
    if (m_onFallback) {
        playFallbackFile();
        return;
    }
    // The third dead track in a row means the list itself is the trouble.
    if (++m_silentSkips >= kSilentSkipsToFallback && playFallback(u"тишина в эфире три раза подряд"_s)) {
        m_silentSkips = 0;
        return;
    }
    NextTrack(true);
}

bool StationController::playFallback(const QString& reason) {
    if (!m_onAir || !m_fallback.configured())
        return false;
    if (m_onFallback)
        return playFallbackFile();
    m_onFallback = true;
    const QString text = u"Эфир переключён на резервную папку ("_s + reason + u")."_s;
    m_parts.log.LogEvent(text);
    Q_EMIT notice(text);
    Q_EMIT fallbackChanged(true);
    if (playFallbackFile())
        return true;
    leaveFallback();
    return false;
}

bool StationController::playFallbackFile() {
    // Each file of the folder is tried once at most before the folder counts as silent.
    for (;;) {
        const QString file = m_fallback.next();
        if (file.isEmpty())
            break;
        m_parts.player.setCues(0, -1);  // the folder's files play whole
        const AudioResult played = m_parts.player.Play(file);
        if (played.ok() && m_parts.player.Status() == PlayerStatus::Playing) {
            m_fallback.played();
            m_parts.log.LogEvent(u"Резервная папка: "_s + file);
            m_parts.server.setStreamTitle(QFileInfo(file).completeBaseName());
            Q_EMIT trackStarted();
            return true;
        }
        m_parts.log.LogError(played.ok() ? u"Не удалось воспроизвести "_s + file : played.text().simplified());
        m_fallback.failed();
        if (m_fallback.exhausted())
            break;
    }
    const QString none = u"В резервной папке нет воспроизводимых файлов: эфир на тихом сигнале."_s;
    m_parts.log.LogError(none);
    Q_EMIT alert(none);
    m_parts.player.Stop();
    return false;
}

void StationController::leaveFallback() {
    m_onFallback = false;
    const QString text = u"Резервная папка больше не звучит: эфир вернулся к списку."_s;
    m_parts.log.LogEvent(text);
    Q_EMIT notice(text);
    Q_EMIT fallbackChanged(false);
}

void StationController::startOnAirAtLaunch() {
    OnAirList& list = m_parts.list;
    if (list.count() == 0) {
        m_parts.log.LogError(u"Эфир не начат при запуске: список эфира пуст."_s);
        return;
    }
    // After a crash the entry that was on air comes back, found by its file when the list has moved since.
    if (const auto left = m_marker.read()) {
        int index = left->index >= 0 && left->index < list.count() && list.at(left->index).file == left->file
                        ? left->index
                        : -1;
        for (int i = 0; index < 0 && i < list.count(); ++i)
            if (list.at(i).file == left->file)
                index = i;
        if (index >= 0) {
            list.setCurrentIndex(index);
            m_parts.log.LogEvent(u"Эфир возобновлён после сбоя на записи "_s + left->file);
        }
    }
    StartStation();
}

void StationController::operatorSwitch(int index) {
    // With a crossfade set the track on air fades out instead of being cut; the change follows when the chosen
    // entry sounds.
    const bool fade = m_onAir && transitionSettings().crossfadeSeconds > 0 &&
                      m_parts.player.Status() == PlayerStatus::Playing && !m_parts.player.Radio();
    if (!fade || index < 0 || index >= m_parts.list.count() || !prepare(index, true))
        SwitchTrack(index);
}

void StationController::entryActivated() {
    const int action = m_parts.options.integer(Opt::cbPlayListActionDblClick);
    const int selected = m_parts.list.selected();
    if (action == 0 && selected >= 0)
        Q_EMIT previewRequested(m_parts.list.at(selected).file);
    else if (action == 1)
        switchToSelected();
}

void StationController::reportOnAir() {
    const int index = m_parts.list.currentIndex();
    if (index >= 0 && index < m_parts.list.count()) {
        const AirNames names = airNames(m_parts.list.at(index));
        m_parts.site.SendTrackInfo(names.artist, names.title);
    }
    m_parts.listeners.reportNow();
}

void StationController::copyRadioUrl() {
    const QString& url = m_parts.vars.StationURL;
    if (url.isEmpty()) {
        m_parts.prompt.message(u"Marvolin"_s, u"Радио не запущено."_s, Prompt::Icon::Information);
        return;
    }
    Q_EMIT clipboardText(url);
    m_parts.prompt.message(u"Marvolin"_s, u"Ссылка \""_s + url + u"\" скопирована в буфер обмена."_s,
                           Prompt::Icon::Information);
}
