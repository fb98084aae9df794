// Engine speed: decoding, resampling and equalizing a 3-minute MP3 as fast as possible, beside FFmpeg's own
// command-line decoder on the same file in the same run; and the share of one core used while a track plays in
// real time on the null output. Prints figures and ratios; asserts nothing.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <sys/resource.h>
#include <cstdio>
#include <ctime>
#include <thread>

#include "audio/engine/decoder.h"
#include "audio/engine/engine.h"
#include "audio/engine/peaking_eq.h"
#include "tests/support/mp3_fixture.h"

namespace {

constexpr double kSeconds = 180;

double cpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Decode, resample and (with `equalize`) equalize the whole file; returns seconds of wall time.
double engineDecode(const std::string& file, bool equalize) {
    QElapsedTimer timer;
    timer.start();
    engine::ErrorCode error{};
    auto decoder = engine::Decoder::openFile(file, &error);
    engine::PeakingEq eq;
    std::vector<engine::PeakingBand> bands;
    for (int hz : {32, 64, 125, 250, 500, 1000, 2000, 4000, 8000, 16000})
        bands.push_back({static_cast<float>(hz), 0.7f, equalize ? 3.0f : 0.0f});
    eq.setBands(bands.data(), static_cast<int>(bands.size()));
    std::vector<float> block(4096 * 2);
    int64_t frames = 0;
    for (int n; decoder && (n = decoder->read(block.data(), 4096)) > 0;) {
        eq.process(block.data(), n);
        frames += n;
    }
    const double seconds = static_cast<double>(timer.nsecsElapsed()) / 1e9;
    return frames > 0 ? seconds : -1;
}

double ffmpegDecode(const QString& file) {
    QElapsedTimer timer;
    timer.start();
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 {QStringLiteral("-nostdin"), QStringLiteral("-v"), QStringLiteral("quiet"), QStringLiteral("-i"), file,
                  QStringLiteral("-f"), QStringLiteral("null"), QStringLiteral("-")});
    ffmpeg.waitForFinished(120000);
    return static_cast<double>(timer.nsecsElapsed()) / 1e9;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString file = QDir(dir.path()).filePath(QStringLiteral("three-minutes.mp3"));
    std::printf("encoding a %.0f s tone...\n", kSeconds);
    makeTone(file, {.seconds = kSeconds, .frequency = 440, .kbps = 192});

    double ours = 1e9;
    double plain = 1e9;
    double theirs = 1e9;
    for (int round = 0; round < 3; ++round) {
        ours = std::min(ours, engineDecode(file.toStdString(), true));
        plain = std::min(plain, engineDecode(file.toStdString(), false));
        theirs = std::min(theirs, ffmpegDecode(file));
    }
    std::printf("engine decode+resample+EQ: %7.1fx real time\n", kSeconds / ours);
    std::printf("engine without the EQ:     %7.1fx real time\n", kSeconds / plain);
    std::printf("ffmpeg -f null:            %7.1fx real time\n", kSeconds / theirs);
    std::printf("engine / ffmpeg:           %7.2f (target >= 0.80)\n", theirs / ours);

    engine::Engine engine(engine::makeRealClock(), engine::makeNullSink());
    auto coreShare = [] {
        const double cpuBefore = cpuSeconds();
        QElapsedTimer wall;
        wall.start();
        std::this_thread::sleep_for(std::chrono::seconds(8));
        return 100 * (cpuSeconds() - cpuBefore) / (static_cast<double>(wall.nsecsElapsed()) / 1e9);
    };
    const double idle = coreShare();
    engine::ErrorCode error{};
    const auto channel = engine.openFile(file.toStdString(), nullptr, &error);
    engine.play(channel, true, &error);
    std::this_thread::sleep_for(std::chrono::seconds(1));  // decode-ahead settles
    const double playing = coreShare();
    std::printf("real time on the null output: idle %.2f %%, playing %.2f %% of one core (target < 2 %%)\n", idle,
                playing);

    // The output against a GUI thread that is busy in bursts: settings, list swaps and snapshots as fast as it
    // can for 300 ms, then a pause, for 8 s, while the encoder's feed takes every block.
    engine.setEncoderSource(channel);
    engine.setEncoderFeed([](const int16_t*, int) { return true; });
    const engine::Engine::Health before = engine.health();
    std::vector<float> recent(4096 * 2);
    QElapsedTimer busy;
    busy.start();
    while (busy.elapsed() < 8000) {
        QElapsedTimer burst;
        burst.start();
        for (int i = 0; burst.elapsed() < 300; ++i) {
            engine.setEqBands(channel, {{1000, 0.7f, static_cast<float>(i % 12)}});
            engine.setVolume(channel, static_cast<float>(i % 10) / 10);
            engine.play(channel, false, &error);
            engine.recentFrames(channel, recent.data(), 4096);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    engine.setEncoderFeed(nullptr);
    const engine::Engine::Health after = engine.health();
    const double budgetMs = 1000.0 * engine::Engine::kBlockFrames / engine::kSampleRate;
    const double worstMs = static_cast<double>(after.worstBlock.count()) / 1e6;
    std::printf("busy GUI bursts, 8 s: underruns %llu, overruns %llu (target 0 and 0)\n",
                static_cast<unsigned long long>(after.underruns - before.underruns),
                static_cast<unsigned long long>(after.overruns - before.overruns));
    std::printf("worst block %.3f ms of its %.1f ms budget: %.3f (target < 0.25)\n", worstMs, budgetMs,
                worstMs / budgetMs);
    return 0;
}
