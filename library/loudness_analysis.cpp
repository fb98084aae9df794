/*
 * Runs the measurement jobs on threads started in the constructor: analyse and analyseFirst put
 * jobs on a deque shared under m_mutex, and each worker takes the front, notes its ID in
 * m_running, measures the file, writes the figures or the reason into the row through its own
 * connection, and posts the outcome to the GUI thread. There delivered raises the signal and
 * advances m_done against m_total, which only the GUI thread touches. The destructor sets
 * m_stopping, empties the queue and joins every worker.
 */
#include "library/loudness_analysis.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>

#include "library/library_schema.h"
#include "library/sqlite_db.h"
#include "services/gui_post.h"

using namespace Qt::StringLiterals;

namespace {

// Workers give way to everything else: the air, the GUI and the encoder come first.
constexpr int kWorkerNice = 10;
// A worker may wait for the library file much longer than the GUI: nobody waits for it.
constexpr int kWorkerBusyWaitMs = 5000;

}  // namespace

struct LoudnessAnalysis::Outcome {
    LoudnessFigures figures;
    QString error;       // why the file could not be measured
    QString storeError;  // why the result could not be stored
};

LoudnessAnalysis::LoudnessAnalysis(QString databasePath, int workers, QObject* parent)
    : QObject(parent), m_databasePath(std::move(databasePath)) {
    // hardware_concurrency may report 0, so max keeps at least one worker.
    const int count = workers > 0 ? workers : std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
    for (int i = 0; i < count; ++i)
        m_threads.emplace_back([this] { workerLoop(); });
}

LoudnessAnalysis::~LoudnessAnalysis() {
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
        // Cleared under the lock so that a waking worker finds no job; workers still measuring see
        // m_stopping through measure's stop pointer and return without storing.
        m_queue.clear();
    }
    m_wake.notify_all();
    for (std::thread& thread : m_threads)
        thread.join();
}

// The caller holds m_mutex; a row counts whether it waits or is being measured, so no row is
// queued twice.
bool LoudnessAnalysis::queued(qint64 id) const {
    return std::any_of(m_queue.begin(), m_queue.end(), [id](const Job& job) { return job.id == id; }) ||
           std::find(m_running.begin(), m_running.end(), id) != m_running.end();
}

void LoudnessAnalysis::analyse(const std::vector<Job>& jobs) {
    int added = 0;
    {
        std::lock_guard lock(m_mutex);
        for (const Job& job : jobs)
            if (!queued(job.id)) {
                m_queue.push_back(job);
                ++added;
            }
    }
    if (added == 0)
        return;
    // Only the jobs really added count: with 3 jobs of which one already waits, m_total grows by
    // 2.
    m_total += added;
    m_wake.notify_all();
    Q_EMIT progress(m_done, m_total);
}

void LoudnessAnalysis::analyseFirst(const Job& job) {
    bool added = false;
    {
        std::lock_guard lock(m_mutex);
        const auto waiting =
            std::find_if(m_queue.begin(), m_queue.end(), [&job](const Job& j) { return j.id == job.id; });
        // A waiting job moves to the front without being counted again, a running one is left
        // alone, and only a new job raises m_total.
        if (waiting != m_queue.end())
            m_queue.erase(waiting);
        else if (std::find(m_running.begin(), m_running.end(), job.id) != m_running.end())
            return;
        else
            added = true;
        m_queue.push_front(job);
    }
    if (added) {
        ++m_total;
        Q_EMIT progress(m_done, m_total);
    }
    m_wake.notify_one();
}

void LoudnessAnalysis::cancel() {
    size_t running = 0;
    {
        std::lock_guard lock(m_mutex);
        m_queue.clear();
        running = m_running.size();
    }
    // Running jobs still deliver and count, so with 5 done and 2 running the total becomes 7 and
    // finished comes with the second delivery.
    m_total = m_done + static_cast<int>(running);
    Q_EMIT progress(m_done, m_total);
    // With nothing running no delivery is due, so the count is reset and finished emitted here.
    if (running == 0) {
        m_done = m_total = 0;
        Q_EMIT finished();
    }
}

bool LoudnessAnalysis::measure(const QString& path, LoudnessFigures* figures, QString* error,
                               const std::atomic<bool>* stop) {
    LoudnessMeter meter;
    BlockConsumer* consumers[] = {&meter};
    if (!analyseSound(path, consumers, error, stop))
        return false;
    *figures = meter.figures();
    if (!figures->loudness) {
        *error = u"звук тише порога измерения или короче 0,4 с"_s;
        return false;
    }
    return true;
}

void LoudnessAnalysis::workerLoop() {
    setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), kWorkerNice);
    std::unique_ptr<SqliteDatabase> db;
    for (;;) {
        Job job;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return m_stopping || !m_queue.empty(); });
            if (m_stopping)
                return;
            job = m_queue.front();
            m_queue.pop_front();
            m_running.push_back(job.id);
        }
        Outcome outcome;
        const bool ok = measure(job.path, &outcome.figures, &outcome.error, &m_stopping);
        if (m_stopping)
            return;  // unmeasured, so measured at a later run
        // The connection is opened on the first stored job and kept for the worker's life; a
        // failed open is tried again with the next job, its reason carried in storeError.
        if (!db) {
            db = SqliteDatabase::open(m_databasePath, &outcome.storeError);
            if (db)
                db->setBusyWait(kWorkerBusyWaitMs);
        }
        if (db) {
            SqliteStatement& update =
                db->cached(u"UPDATE Files SET Loudness = ?, LoudnessRange = ?, TruePeak = ?, \""_s +
                           QLatin1String(kAnalysisErrorColumn) + u"\" = ? WHERE ID = ?"_s);
            // A success stores the three figures and clears the error column; a failure clears the
            // figures and stores the reason, marking the row unmeasurable.
            update.bind(ok ? QVariant(*outcome.figures.loudness) : QVariant())
                .bind(ok ? QVariant(outcome.figures.range) : QVariant())
                .bind(ok ? QVariant(outcome.figures.truePeak) : QVariant())
                .bind(ok ? QVariant() : QVariant(outcome.error))
                .bind(job.id);
            if (!update.run())
                outcome.storeError = db->lastError();
        }
        {
            std::lock_guard lock(m_mutex);
            std::erase(m_running, job.id);
        }
        postToGui(this, [this, job, outcome] { delivered(job, outcome); });
    }
}

void LoudnessAnalysis::delivered(const Job& job, const Outcome& outcome) {
    if (!outcome.storeError.isEmpty())
        Q_EMIT storeFailed(outcome.storeError);
    else if (!outcome.error.isEmpty())
        Q_EMIT failed(job.id, job.path, outcome.error);
    else
        Q_EMIT measured(job.id);
    // A delivery can arrive after the count was reset, because its job left m_running before it
    // was posted and cancel saw none running; its signal is raised but it is not counted.
    if (m_total == 0)
        return;
    ++m_done;
    Q_EMIT progress(m_done, m_total);
    if (m_done >= m_total) {
        m_done = m_total = 0;
        Q_EMIT finished();
    }
}
