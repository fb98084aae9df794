// The loudness analysis: its figures against ffmpeg's on the same files, the gain they give, the columns an older
// library gains, and the workers that measure rows and mark a file they cannot measure once.
#include <QProcess>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <cmath>
#include <string>

#include "library/cue_meter.h"
#include "library/library_schema.h"
#include "library/loudness_analysis.h"
#include "library/loudness_commands.h"
#include "library/loudness_gain.h"
#include "library/loudness_meter.h"
#include "tests/support/library_fixture.h"
#include "tests/support/mp3_fixture.h"
#include "tests/support/scripted_prompt.h"
#include "tests/support/wait_for.h"

using namespace Qt::StringLiterals;

namespace {

// Integrated loudness as ffmpeg's ebur128 filter gives it, to three decimals.
double ffmpegLoudness(const QString& path) {
    // Runs ebur128 with per-frame metadata, and ametadata prints lavfi.r128.I to standard output;
    // the loop keeps the last such line. Since 13 is the length of "lavfi.r128.I=", a line
    // "lavfi.r128.I=-20.5" yields -20.5. NAN is returned when no line appears, which fails any
    // EXPECT_NEAR against it.
    QProcess ffmpeg;
    ffmpeg.start(u"ffmpeg"_s,
                 {u"-nostats"_s, u"-v"_s, u"error"_s, u"-i"_s, path, u"-af"_s,
                  u"ebur128=metadata=1,ametadata=mode=print:key=lavfi.r128.I:file=-"_s, u"-f"_s, u"null"_s, u"-"_s});
    ffmpeg.waitForFinished(60000);
    double loudness = NAN;
    for (const QByteArray& line : ffmpeg.readAllStandardOutput().split('\n'))
        if (line.startsWith("lavfi.r128.I="))
            loudness = line.mid(13).toDouble();
    return loudness;
}

// Pink noise through lame, by ffmpeg.
void makeNoise(const QString& path, double amplitude, double seconds) {
    QProcess ffmpeg;
    // -y overwrites an existing file; the noise is two-channel at 44100 Hz and encoded at 128
    // kbit/s, with amplitude and length filled in through arg.
    ffmpeg.start(u"ffmpeg"_s,
                 {u"-v"_s, u"error"_s, u"-y"_s, u"-f"_s, u"lavfi"_s, u"-i"_s,
                  u"anoisesrc=color=pink:amplitude=%1:duration=%2:sample_rate=44100"_s.arg(amplitude).arg(seconds),
                  u"-ac"_s, u"2"_s, u"-b:a"_s, u"128k"_s, path});
    ASSERT_TRUE(ffmpeg.waitForFinished(60000));
    ASSERT_EQ(ffmpeg.exitCode(), 0);
}

LoudnessFigures measured(const QString& path) {
    LoudnessFigures figures;
    QString error;
    // A failed measurement fails the test with the error text but still returns the default
    // figures.
    EXPECT_TRUE(LoudnessAnalysis::measure(path, &figures, &error)) << error.toStdString();
    return figures;
}

// A library file as an older program left it: the first version's columns of `Files`, then `moreColumns`, and
// the rows `rows` inserts.
bool olderLibrary(const QString& file, const std::string& moreColumns, const std::string& rows) {
    sqlite3* db = nullptr;
    // moreColumns is pasted inside the parentheses, so it must start with a comma; rows follows as
    // further statements, which sqlite3_exec runs in turn.
    const std::string sql =
        "CREATE TABLE Files (ID INTEGER PRIMARY KEY AUTOINCREMENT, File VARCHAR(255), Artist VARCHAR(255), Title "
        "VARCHAR(255), Album VARCHAR(255), Genre VARCHAR(255), _Year INTEGER, RCount INTEGER, Rate DOUBLE, Duration "
        "INTEGER, Bitrate INTEGER, DateAdded DATETIME, CategoryID INTEGER" +
        moreColumns + ");" + rows;
    // Reports false if the file cannot be opened or any statement fails; the connection is closed
    // either way.
    const bool made = sqlite3_open(file.toUtf8().constData(), &db) == SQLITE_OK &&
                      sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return made;
}

class LoudnessTest : public LibraryFixture {
protected:
    qint64 row(const QString& file) {
        TrackRecord record;
        record.File = file;
        record.Title = file;
        // The title repeats the path; the append must succeed because its optional result is
        // dereferenced.
        return *table.appendRecord(record);
    }
};

TEST_F(LoudnessTest, FiguresAgreeWithFfmpegWithinATenthOfALoudnessUnit) {
    const struct {
        const char* name;
        double amplitude;
        bool noise;
        // about is only a coarse check within 3 LUFS; the close comparison is against ffmpeg.
        double about;  // LUFS
    } cases[] = {
        {"loud tone", 0.43, false, -8},
        {"middle noise", 0.59, true, -20},
        {"quiet tone", 0.027, false, -32},
    };
    for (const auto& c : cases) {
        const QString file = path(QString::fromLatin1(c.name) + u".mp3"_s);
        if (c.noise)
            makeNoise(file, c.amplitude, 6);
        else
            makeTone(file, {.seconds = 6, .frequency = 997, .amplitude = c.amplitude});
        const LoudnessFigures ours = measured(file);
        ASSERT_TRUE(ours.loudness) << c.name;
        EXPECT_NEAR(*ours.loudness, c.about, 3) << c.name;
        EXPECT_NEAR(*ours.loudness, ffmpegLoudness(file), 0.1) << c.name;
        // The true peak, in dBTP, must lie above the integrated loudness and below 0.5.
        EXPECT_GT(ours.truePeak, *ours.loudness) << c.name;
        EXPECT_LT(ours.truePeak, 0.5) << c.name;
    }
}

TEST(CueMeter, FindsWhereTheSoundStartsAndEndsRelativeToTheTracksLoudness) {
    struct Part {
        double seconds;
        double amplitude;  // of a 440 Hz tone; 0 is digital silence
    };
    const struct {
        const char* name;
        std::vector<Part> parts;
        double cueIn;  // seconds
        double cueOut;
    } cases[] = {
        {"silence at both ends", {{2, 0}, {6, 0.3}, {2, 0}}, 2, 8},
        {"a quiet recording keeps its sound", {{2, 0}, {6, 0.003}, {2, 0}}, 2, 8},
        {"a quiet tail 30 dB under stays", {{1, 0}, {5, 0.3}, {3, 0.01}, {1, 0}}, 1, 9},
        {"hiss 50 dB under is silence", {{2, 0.001}, {6, 0.3}, {2, 0.001}}, 2, 8},
        {"a jingle keeps its whole length", {{1, 0}, {2, 0.3}, {1, 0}}, 0, 4},
        {"no silence", {{8, 0.3}}, 0, 8},
    };
    for (const auto& c : cases) {
        // Interleaved stereo with equal channels; each part adds seconds × 44100 frames, so 2 s of
        // silence is 88200 frames.
        std::vector<float> frames;
        for (const Part& part : c.parts)
            for (int i = 0; i < static_cast<int>(part.seconds * 44100); ++i) {
                const auto v = static_cast<float>(part.amplitude * std::sin(2 * M_PI * 440 * i / 44100));
                frames.insert(frames.end(), {v, v});
            }
        LoudnessMeter loudness;
        CueMeter cues;
        // In blocks of an odd size, so windows straddle them.
        for (size_t at = 0; at < frames.size(); at += 2 * 1000) {
            // The step is 2000 floats, which is 1000 frames; count is in frames, and the last
            // block takes whatever remains, halved from floats.
            const int count = static_cast<int>(std::min<size_t>(2 * 1000, frames.size() - at) / 2);
            loudness.consume(&frames[at], count);
            cues.consume(&frames[at], count);
        }
        // Cue points are judged relative to the whole track's integrated loudness, so both meters
        // must see every frame first.
        const CuePoints found = cues.cues(loudness.figures().loudness);
        // One analysis window of tolerance around the expected frame, e.g. cueIn 2 s is frame
        // 88200.
        EXPECT_NEAR(static_cast<double>(found.cueIn), c.cueIn * 44100, CueMeter::kWindowFrames) << c.name;
        EXPECT_NEAR(static_cast<double>(found.cueOut), c.cueOut * 44100, CueMeter::kWindowFrames) << c.name;
    }
}

TEST(TruePeak, FindsThePeakBetweenSamples) {
    // A sine at a quarter of the rate, sampled 45° off its crests: every sample is at 0.707, the wave reaches 1.
    std::vector<float> frames;
    for (int i = 0; i < 44100; ++i) {
        // With amplitude 0.5 every sample sits near 0.354, while the wave itself peaks at 0.5.
        const auto v = static_cast<float>(0.5 * std::sin(M_PI / 2 * i + M_PI / 4));
        frames.insert(frames.end(), {v, v});
    }
    TruePeakMeter meter;
    meter.consume(frames.data(), 44100);
    // The meter must report about 0.5, within 0.2 dB, not the sampled 0.354.
    EXPECT_NEAR(20 * std::log10(meter.peak()), 20 * std::log10(0.5), 0.2) << "3 dB over the sample peak";
}

TEST(LoudnessGain, TargetLessLoudnessCappedByThePeakLimit) {
    const struct {
        std::optional<double> loudness;
        double truePeak;
        double gain;
    } cases[] = {
        {-8, -0.5, -8},        // loud master: down to the target
        {-32, -20, 16},        // quiet recording: up to the target
        {-32, -6, 5},          // quiet with high peaks: up only to the peak limit
        {-16, -3, 0},          // on target already
        {std::nullopt, 0, 0},  // not measured: as recorded, never louder
    };
    // Target -16 and peak limit -1: the gain is the target minus the loudness, capped so that
    // truePeak + gain stays at or below -1. Trace: -32 with peak -6 wants +16, but the cap allows
    // -1 - (-6) = 5.
    for (const auto& c : cases)
        EXPECT_NEAR(loudnessGainDb(-16, -1, c.loudness, c.truePeak), c.gain, 1e-9) << c.loudness.value_or(0);
}

TEST_F(LoudnessTest, AnOlderLibraryGainsTheColumnsAndKeepsEveryRow) {
    table.CloseLibrary();
    const QString old = path(u"old.mdb"_s);
    ASSERT_TRUE(olderLibrary(old, "",
                             "INSERT INTO Files (File, Artist, Title, RCount) VALUES ('a.mp3', 'Артист', 'Первая', 3),"
                             " ('b.mp3', 'Artist', 'Second', 7);"));

    // Opening the older file through LibraryTable is what adds the missing columns.
    LibraryTable older(old, log);
    older.OpenLibrary();
    ASSERT_TRUE(older.isOpen());
    ASSERT_EQ(older.recordCount(), 2);
    const auto first = older.record(older.idAt(0));
    EXPECT_EQ(first->Artist, u"Артист"_s);
    EXPECT_EQ(first->RCount, 3);
    // The new Loudness column starts empty for rows kept from the older file.
    EXPECT_TRUE(first->Loudness.isNull());
    EXPECT_EQ(older.record(older.idAt(1))->Title, u"Second"_s);
    EXPECT_EQ(older.rowsToMeasure(false).size(), 2u) << "both wait to be measured";
    older.CloseLibrary();

    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(old.toUtf8().constData(), &db), SQLITE_OK);
    auto probe = std::make_unique<int>(0);
    // Counts which of the six new columns the upgraded Files table now has; the callback parses
    // the single count from its text into *probe.
    sqlite3_exec(
        db,
        "SELECT count(*) FROM pragma_table_info('Files') WHERE name IN ('Loudness', 'LoudnessRange', 'TruePeak', "
        "'AnalysisError', 'CueIn', 'CueOut')",
        [](void* count, int, char** values, char**) {
            *static_cast<int*>(count) = std::atoi(values[0]);
            return 0;
        },
        probe.get(), nullptr);
    sqlite3_close(db);
    EXPECT_EQ(*probe, 6);
}

TEST_F(LoudnessTest, ALibraryMeasuredBeforeCuePointsMeasuresItsFilesAgain) {
    table.CloseLibrary();
    const QString old = path(u"measured.mdb"_s);
    // This older file already has the loudness columns but no cue columns; a.mp3 has figures,
    // b.mp3 a recorded analysis error.
    ASSERT_TRUE(olderLibrary(old,
                             ", Loudness DOUBLE, LoudnessRange DOUBLE, TruePeak DOUBLE, AnalysisError VARCHAR(255)",
                             "INSERT INTO Files (File, Loudness, TruePeak) VALUES ('a.mp3', -14, -1.5);"
                             "INSERT INTO Files (File, AnalysisError) VALUES ('b.mp3', 'broken');"));

    LibraryTable older(old, log);
    older.OpenLibrary();
    ASSERT_TRUE(older.isOpen());
    // loudnessOf looks the row up by its File value.
    const auto figures = older.loudnessOf(u"a.mp3"_s);
    ASSERT_TRUE(figures && figures->loudness);
    EXPECT_EQ(*figures->loudness, -14) << "its loudness still plays";
    EXPECT_FALSE(figures->cues);
    EXPECT_TRUE(figures->pending) << "measured again for its cue points, ahead of its turn on air too";
    const auto rows = older.rowsToMeasure(false);
    ASSERT_EQ(rows.size(), 1u) << "a file found unmeasurable is not tried again";
    EXPECT_EQ(rows.front().second, u"a.mp3"_s);
}

TEST_F(LoudnessTest, WorkersMeasureRowsAndMarkAFileTheyCannotMeasureOnce) {
    const QString good = path(u"good.mp3"_s);
    makeTone(good, {.seconds = 3, .frequency = 440, .amplitude = 0.2});
    // 4096 bytes of 'x' are not audio, so measuring them fails.
    const QString garbage = path(u"garbage.mp3"_s);
    {
        QFile file(garbage);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(4096, 'x'));
    }
    const qint64 goodRow = row(good);
    const qint64 garbageRow = row(garbage);
    // No file is made for this row.
    const qint64 missingRow = row(path(u"missing.mp3"_s));
    const QString padded = path(u"padded.mp3"_s);
    // 2 s of silence before and after 6 s of tone, 10 s in all, to give cue points away from the
    // ends.
    makeTone(padded, {.seconds = 6, .frequency = 440, .amplitude = 0.2, .silenceBefore = 2, .silenceAfter = 2});
    row(padded);
    table.refresh();

    // Opened on the database path itself; its results are read back through table below.
    LoudnessAnalysis analysis(path(u"DB.mdb"_s), 2);
    QSignalSpy measuredRows(&analysis, &LoudnessAnalysis::measured);
    QSignalSpy failedRows(&analysis, &LoudnessAnalysis::failed);
    QSignalSpy finished(&analysis, &LoudnessAnalysis::finished);
    std::vector<LoudnessAnalysis::Job> jobs;
    // Every row is still unmeasured here, so all four become jobs.
    for (const auto& [id, file] : table.rowsToMeasure(false))
        jobs.push_back({id, file});
    ASSERT_EQ(jobs.size(), 4u);
    analysis.analyse(jobs);
    // finished fires once, after every job is done.
    ASSERT_TRUE(waitFor([&] { return finished.count() == 1; }));

    ASSERT_EQ(measuredRows.count(), 2);
    // The jobs can finish in either order, so both signal positions are checked.
    EXPECT_TRUE(measuredRows[0][0].toLongLong() == goodRow || measuredRows[1][0].toLongLong() == goodRow);
    ASSERT_EQ(failedRows.count(), 2);
    QList<qint64> failed{failedRows[0][0].toLongLong(), failedRows[1][0].toLongLong()};
    // Sorted, because the failures can arrive in either order.
    std::sort(failed.begin(), failed.end());
    EXPECT_EQ(failed, (QList<qint64>{garbageRow, missingRow}));
    const auto figures = table.loudnessOf(good);
    ASSERT_TRUE(figures && figures->loudness);
    EXPECT_NEAR(*figures->loudness, *measured(good).loudness, 1e-9);
    EXPECT_FALSE(figures->pending);
    ASSERT_TRUE(figures->cues);
    // Cue points are read back in seconds.
    EXPECT_EQ(figures->cues->first, 0) << "a short file keeps its whole length";
    EXPECT_NEAR(figures->cues->second, 3, 0.05);
    const auto trimmed = table.loudnessOf(padded);
    ASSERT_TRUE(trimmed && trimmed->cues);
    EXPECT_NEAR(trimmed->cues->first, 2, 0.05) << "the decoder's delay at most";
    EXPECT_NEAR(trimmed->cues->second, 8, 0.05);
    EXPECT_FALSE(table.loudnessOf(garbage)->loudness);
    EXPECT_FALSE(table.loudnessOf(garbage)->pending) << "marked, not tried again";
    EXPECT_TRUE(table.rowsToMeasure(false).empty());
    // Passing true also returns rows already measured or marked as failed.
    EXPECT_EQ(table.rowsToMeasure(true).size(), 4u);
    EXPECT_TRUE(table.record(goodRow)->Loudness.isValid()) << "the grid reads the stored figure";
}

TEST_F(LoudnessTest, TheMenuCommandAsksBeforeMeasuringAgainAndAnUnmeasurableFileIsNamedOnce) {
    const QString good = path(u"good.mp3"_s);
    makeTone(good, {.seconds = 2, .frequency = 440, .amplitude = 0.2});
    const QString empty = path(u"empty.mp3"_s);
    QFile(empty).open(QIODevice::WriteOnly);
    row(good);
    row(empty);
    table.refresh();
    ScriptedPrompt prompt;
    LoudnessAnalysis analysis(path(u"DB.mdb"_s), 2);
    LoudnessCommands commands(table, analysis, log, prompt);
    QSignalSpy measuredRows(&analysis, &LoudnessAnalysis::measured);
    QSignalSpy finished(&analysis, &LoudnessAnalysis::finished);
    // Runs a command and waits for the next finished signal; if the analysis did not start at all,
    // it reports true at once.
    const auto run = [&](const std::function<void()>& command) {
        const qsizetype before = finished.count();
        command();
        return !analysis.isRunning() || waitFor([&] { return finished.count() > before; });
    };

    // The first run measures good.mp3 and fails on the zero-byte file.
    ASSERT_TRUE(run([&] { commands.analyseUnmeasured(); }));
    EXPECT_EQ(measuredRows.count(), 1);
    ASSERT_TRUE(run([&] { commands.analyseUnmeasured(); }));
    // finished still at 1 shows that the second command started no analysis.
    EXPECT_EQ(finished.count(), 1) << "nothing left to measure: the unmeasurable file is not tried again";
    EXPECT_EQ(readUtf8(path(u"Errors.txt"_s)).count(u"empty.mp3"_s), 1) << "named once, with the reason";

    // analyseLibrary asks before measuring rows that already have figures; No leaves the measured
    // count unchanged.
    prompt.yesNoAnswers = {false};
    ASSERT_TRUE(run([&] { commands.analyseLibrary(); }));
    EXPECT_EQ(measuredRows.count(), 1);
    EXPECT_TRUE(prompt.shown.last().contains(u"уже измерена"_s)) << prompt.shown.join(u'\n').toStdString();
    prompt.yesNoAnswers = {true};
    ASSERT_TRUE(run([&] { commands.analyseLibrary(); }));
    // After Yes, good.mp3 is measured again, which raises the count to 2.
    EXPECT_EQ(measuredRows.count(), 2) << "every row measured again after the question";
}

}  // namespace
