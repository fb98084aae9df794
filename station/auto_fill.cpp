/*
 * Keeps the on-air list a set number of entries ahead by picking tracks from a pool under rotation
 * rules. The pool is read from the library's Files table, whole or filtered by a preset, into
 * m_picker, which also learns from history what was heard. After the library, the history or the
 * pool option changes, the pool is reloaded lazily on the next topUp. topUp runs on option
 * changes, on removals and resets of the list, and when callers invoke it. choose() tries picks,
 * moves missing files into m_leftOut, and logs relaxed or empty picks at most hourly.
 * pickFromPreset uses a throwaway picker for a single track.
 */
#include "station/auto_fill.h"

#include <QFileInfo>

#include <algorithm>

#include "library/filter_presets.h"
#include "library/library_table.h"
#include "library/sqlite_db.h"
#include "services/event_log.h"
#include "services/options.h"
#include "services/time_format.h"
#include "station/on_air_list.h"
#include "station/play_history.h"

using namespace Qt::StringLiterals;

QString AutoFill::wholeLibrary() {
    return u"Вся библиотека"_s;
}

AutoFill::AutoFill(const Parts& parts, AirClock clock, QObject* parent)
    : QObject(parent), m_parts(parts), m_clock(std::move(clock)) {
    // Changes only mark the pool stale; the costly reload waits until a fill needs it.
    const auto stale = [this] { m_poolStale = true; };
    connect(&m_parts.library, &LibraryTable::opened, this, stale);
    connect(&m_parts.library, &LibraryTable::rowsReset, this, stale);
    connect(&m_parts.history, &PlayHistory::reloaded, this, stale);
    connect(&m_parts.history, &PlayHistory::recorded, this,
            [this](const HistoryRow& row) { m_picker.heard(row.artist, row.title, row.started.toSecsSinceEpoch()); });
    connect(&m_parts.options, &Options::changed, this, [this](Opt id) {
        if (id == Opt::cbAutoFillPool)
            m_poolStale = true;
        // These options decide whether to fill and how much, so a fill is tried at once.
        if (id == Opt::chAutoFill || id == Opt::cbAutoFillPool || id == Opt::eAutoFillAhead ||
            id == Opt::rbPlayModeDefault)
            topUp();
    });
    // An entry the operator removed is replaced once the removal is done.
    connect(&m_parts.list, &OnAirList::rowsRemoved, this, &AutoFill::topUp, Qt::QueuedConnection);
    // Queued for the same reason as the removal: the fill runs after the reset has finished.
    connect(&m_parts.list, &OnAirList::modelReset, this, &AutoFill::topUp, Qt::QueuedConnection);
}

bool AutoFill::active() const {
    // In the remove-previous mode the list is consumed from its top and kept by the operator: no fill.
    return m_parts.options.flag(Opt::chAutoFill) && m_parts.options.flag(Opt::rbPlayModeDefault);
}

QStringList AutoFill::poolChoices() const {
    // The whole-library choice always comes first, followed by each preset name.
    return QStringList{wholeLibrary()} + m_parts.presets.names();
}

void AutoFill::loadPool() {
    m_poolStale = false;
    // Files left out earlier in the run stay out, because poolTracks skips m_leftOut.
    m_picker.setPool(poolTracks(m_parts.options.text(Opt::cbAutoFillPool)), m_parts.history.artistsHeard(),
                     m_parts.history.tracksHeard());
}

std::vector<PoolTrack> AutoFill::poolTracks(const QString& pool) const {
    std::vector<PoolTrack> tracks;
    SqliteDatabase* db = m_parts.library.database();
    std::optional<FilterCondition> condition;
    if (pool != wholeLibrary()) {
        // A missing preset file reads as an empty preset, which would be the whole library.
        const auto preset =
            m_parts.presets.names().contains(pool) ? m_parts.presets.LoadFilterPreset(pool) : std::nullopt;
        condition = preset ? preset->condition() : std::nullopt;
        if (!condition)
            db = nullptr;  // a preset that is gone or unreadable gives no tracks, never the whole library
    }
    if (db) {
        QString sql = u"SELECT ID, File, Artist, Title, Duration, Rate FROM Files"_s;
        // A preset without conditions selects the whole table.
        if (condition && !condition->empty())
            sql += u" WHERE "_s + condition->sql();
        SqliteStatement rows(*db, sql);
        if (condition)
            for (const QVariant& value : condition->values())
                rows.bind(value);
        while (rows.next()) {
            PlaylistEntry entry{rows.text(1), rows.text(2), rows.text(3), {}, {}};
            // Rows without a file name, and files left out this run, are skipped. Artist and title
            // are taken through airNames, as the rotation compares them.
            if (entry.file.isEmpty() || m_leftOut.contains(entry.file))
                continue;
            const AirNames names = airNames(entry);
            tracks.push_back({rows.integer(0), entry.file, names.artist, names.title, static_cast<int>(rows.integer(4)),
                              rows.value(5).toDouble()});
        }
    }
    return tracks;
}

void AutoFill::logHourly(std::optional<QDateTime>& last, const QString& text, bool error) {
    const QDateTime now = m_clock();
    // Logs again only once an hour has passed or the clock went back. Last at 10:00: now 10:30
    // skips, 11:00 logs, and 09:00 logs because last is after now.
    if (last && last->secsTo(now) < 3600 && *last <= now)
        return;
    last = now;
    if (error)
        m_parts.log.LogError(text);
    else
        m_parts.log.LogEvent(text);
}

std::optional<size_t> AutoFill::choose(RotationPicker& picker, const QString& pool, qint64 at,
                                       std::span<const RotationPicker::Queued> ahead) {
    const Options& options = m_parts.options;
    // The separation options are in minutes and are turned into seconds: 30 becomes 1800.
    const RotationPicker::Windows windows{options.integer(Opt::eArtistSeparation) * qint64{60},
                                          options.integer(Opt::eTitleSeparation) * qint64{60}};
    // A missing file is left out for the rest of the run. The tries of one choice are bounded, so a pool on an
    // unplugged drive costs each fill a moment only; the next fill goes on where this one stopped.
    for (int tries = 0; tries < kMissingTries; ++tries) {
        // Each try either returns a pick, excludes a missing file and tries again, or stops when
        // the picker has nothing left.
        const auto pick = picker.pick(at, windows, ahead, m_random);
        if (!pick)
            break;
        const PoolTrack& track = picker.tracks()[pick->index];
        if (!QFileInfo(track.file).isFile()) {
            picker.exclude(pick->index);
            m_leftOut.insert(track.file);
            m_parts.log.LogError(u"Автозаполнение: файл не найден, пропущен: "_s + track.file);
            continue;
        }
        // A pick that had to relax a rule is still taken; only the notice about it is limited to
        // once an hour.
        if (pick->kept != RotationPicker::Kept::BothRules)
            logHourly(
                m_relaxedLogged,
                pick->kept == RotationPicker::Kept::TitleRuleOnly
                    ? u"Автозаполнение: правило исполнителя не выполнить, взят исполнитель, звучавший давнее всех"_s
                    : u"Автозаполнение: правила ротации не выполнить, взят трек, звучавший давнее всех"_s,
                false);
        return pick->index;
    }
    // Reached when the picker has nothing, or when kMissingTries files in a row were missing. It
    // is rate-limited like the relaxed notice.
    logHourly(m_emptyLogged, u"Автозаполнение: в источнике \""_s + pool + u"\" нет доступных треков"_s, true);
    return std::nullopt;
}

void AutoFill::topUp() {
    // Appending re-enters through the list's signals; one fill at a time.
    if (!active() || m_filling)
        return;
    m_filling = true;
    if (m_poolStale)
        loadPool();
    OnAirList& list = m_parts.list;
    const int wanted = m_parts.options.integer(Opt::eAutoFillAhead);
    // The current index is clamped into the list; an empty list gives 0.
    const int current = std::clamp(list.currentIndex(), 0, std::max(0, list.count() - 1));
    // The entries after the one on air, each expected when those before it have played.
    std::vector<RotationPicker::Queued> ahead;
    // Times start when the entry on air ends, and each queued entry moves them on by its length.
    // Each pick is therefore judged at its expected air time.
    qint64 at = onAirEnds();
    const auto queue = [&](const PlaylistEntry& entry) {
        const AirNames names = airNames(entry);
        ahead.push_back({names.artist, names.title, at});
        at += entry.seconds();
    };
    for (int i = current + 1; i < list.count(); ++i)
        queue(list.at(i));
    // The entries needed are wanted minus those after the current one. With wanted 3, 5 entries
    // and current 1, 3 entries follow, so need is 0. An empty list needs wanted + 1, one of them
    // to go on air.
    const int need = wanted - (list.count() == 0 ? -1 : list.count() - 1 - current);
    for (int i = 0; i < need; ++i) {
        const auto chosen = choose(m_picker, m_parts.options.text(Opt::cbAutoFillPool), at, ahead);
        if (!chosen)
            break;
        const PoolTrack& track = m_picker.tracks()[*chosen];
        PlaylistEntry entry{track.file,
                            track.artist,
                            track.title,
                            FormatSeconds(track.seconds),
                            QString::number(track.seconds),
                            EntryOrigin::AutoFill};
        // Each added entry is queued, so the next choice sees it within the rotation windows.
        queue(entry);
        list.append({entry});
    }
    list.UpdatePlaylistStatus();
    // The loop may stop early when choose finds nothing; the flag is released only after the
    // status update.
    m_filling = false;
}

qint64 AutoFill::onAirEnds() const {
    const OnAirList& list = m_parts.list;
    const qint64 now = m_clock().toSecsSinceEpoch();
    if (list.count() == 0)
        return now;
    const int current = std::clamp(list.currentIndex(), 0, list.count() - 1);
    const std::vector<HistoryRow> last = m_parts.history.recent(1);
    const PlaylistEntry& onAir = list.at(current);
    // The entry on air ends its own length after it started, or after now when it has not started yet.
    const bool started = !last.empty() && !last.front().heardSeconds && last.front().file == onAir.file;
    return std::max(now, (started ? last.front().started.toSecsSinceEpoch() : now) + onAir.seconds());
}

std::optional<PlaylistEntry> AutoFill::pickFromPreset(const QString& preset) {
    // A fresh picker for each call keeps m_picker's pool and exclusions untouched, though missing
    // files still go into m_leftOut.
    RotationPicker picker;
    picker.setPool(poolTracks(preset), m_parts.history.artistsHeard(), m_parts.history.tracksHeard());
    const auto chosen = choose(picker, preset, onAirEnds(), {});
    if (!chosen)
        return std::nullopt;
    const PoolTrack& track = picker.tracks()[*chosen];
    // No origin is set here, unlike the entries topUp appends.
    return PlaylistEntry{track.file, track.artist, track.title, FormatSeconds(track.seconds),
                         QString::number(track.seconds)};
}

void AutoFill::unplayable(const QString& file) {
    // A file reported twice marks the pool stale only once; the next reload leaves it out.
    if (m_leftOut.contains(file))
        return;
    m_leftOut.insert(file);
    m_poolStale = true;
}
