#pragma once

#include <QObject>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "library/loudness_meter.h"

// The loudness analysis of library rows on worker threads (as many as cores, at lowered priority), each with
// its own connection to the library file, where it stores the figures at once: work cut short by the end of the
// program is simply measured at a later run. A file that cannot be measured is marked with the reason, so it is
// not tried again. Results and progress come on the GUI thread. GUI thread, except where a comment says otherwise.
class LoudnessAnalysis : public QObject {
    Q_OBJECT
public:
    struct Job {
        qint64 id = 0;
        QString path;
    };

    // `workers` 0: one per core.
    explicit LoudnessAnalysis(QString databasePath, int workers = 0, QObject* parent = nullptr);
    ~LoudnessAnalysis() override;

    // Queued behind the work there is; rows already queued are left where they are.
    void analyse(const std::vector<Job>& jobs);
    // Ahead of everything queued (the next entry on air).
    void analyseFirst(const Job& job);
    // Drops the queued rows; files being measured are finished and stored.
    void cancel();

    bool isRunning() const { return m_total > 0; }
    int done() const { return m_done; }
    int total() const { return m_total; }
    int workers() const { return static_cast<int>(m_threads.size()); }

    // The measurement of one file, as the workers make it (any thread); `stop` cuts it short with no error.
    static bool measure(const QString& path, LoudnessFigures* figures, QString* error,
                        const std::atomic<bool>* stop = nullptr);

Q_SIGNALS:
    void progress(int done, int total);
    // The row's figures are stored.
    void measured(qint64 id);
    // The row's file could not be measured; it is marked so.
    void failed(qint64 id, const QString& path, const QString& reason);
    // The figures could not be stored (the library file refused them); the row stays unmeasured.
    void storeFailed(const QString& reason);
    // Everything queued is done or cancelled.
    void finished();

private:
    struct Outcome;
    void workerLoop();
    void delivered(const Job& job, const Outcome& outcome);
    bool queued(qint64 id) const;

    const QString m_databasePath;
    std::mutex m_mutex;  // guards the queue and the stop flag, shared with the workers
    std::condition_variable m_wake;
    std::deque<Job> m_queue;
    std::vector<qint64> m_running;        // rows a worker has taken
    std::atomic<bool> m_stopping{false};  // also cuts short the files being measured
    std::vector<std::thread> m_threads;
    // GUI thread: the count of this run of work.
    int m_done = 0;
    int m_total = 0;
};
