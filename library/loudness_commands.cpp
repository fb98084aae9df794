/*
 * Connects the analysis' signals to the table and the log, and turns the rows the table reports as
 * due into jobs on the analysis queue.
 */
#include "library/loudness_commands.h"

#include "library/library_table.h"
#include "library/loudness_analysis.h"
#include "services/event_log.h"
#include "services/prompt.h"

using namespace Qt::StringLiterals;

namespace {

std::vector<LoudnessAnalysis::Job> jobsOf(const std::vector<std::pair<qint64, QString>>& rows) {
    std::vector<LoudnessAnalysis::Job> jobs;
    jobs.reserve(rows.size());
    for (const auto& [id, path] : rows)
        jobs.push_back({id, path});
    return jobs;
}

}  // namespace

LoudnessCommands::LoudnessCommands(LibraryTable& table, LoudnessAnalysis& analysis, EventLog& log, Prompt& prompt,
                                   QObject* parent)
    : QObject(parent), m_table(table), m_analysis(analysis), m_log(log), m_prompt(prompt) {
    connect(&m_analysis, &LoudnessAnalysis::measured, &m_table, &LibraryTable::measuredElsewhere);
    // A file that cannot be measured is named in the log, and its row is still re-read, since the
    // worker stored the reason in it.
    connect(&m_analysis, &LoudnessAnalysis::failed, this, [this](qint64 id, const QString& path, const QString& why) {
        m_log.LogError(u"Не удалось измерить громкость файла "_s + path + u": "_s + why);
        m_table.measuredElsewhere(id);
    });
    connect(&m_analysis, &LoudnessAnalysis::storeFailed, this,
            [this](const QString& why) { m_log.LogError(u"Не удалось записать громкость в базу данных: "_s + why); });
}

void LoudnessCommands::analyseLibrary() {
    const auto all = m_table.rowsToMeasure(true);
    if (all.empty())
        return;
    const auto pending = m_table.rowsToMeasure(false);
    // The operator is asked only when some rows are already measured or marked; when none are,
    // pending equals all and the question is skipped.
    const bool again =
        pending.size() < all.size() && m_prompt.askYesNo(u"Анализ громкости"_s,
                                                         u"Измерить заново и файлы, громкость которых уже "
                                                         u"измерена?"_s);
    // Declining with nothing pending, say 10 rows all measured and the answer No, shows the
    // message and queues nothing.
    if (!again && pending.empty()) {
        m_prompt.message(u"Анализ громкости"_s, u"Громкость всех файлов уже измерена."_s, Prompt::Icon::Information);
        return;
    }
    m_analysis.analyse(jobsOf(again ? all : pending));
}

void LoudnessCommands::analyseUnmeasured() {
    // Only with the table open; otherwise nothing is queued.
    if (m_table.isOpen())
        m_analysis.analyse(jobsOf(m_table.rowsToMeasure(false)));
}

void LoudnessCommands::analyseFirst(qint64 id, const QString& path) {
    m_analysis.analyseFirst({id, path});
}
