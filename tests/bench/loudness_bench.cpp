// Loudness analysis speed and exactness: the same generated MP3 files analysed by our analyser and by ffmpeg's
// ebur128 filter with true peak. Prints files per second per core for each, the ratio, and the largest
// differences of integrated loudness and true peak; asserts nothing. Files given as arguments are used instead.
#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

#include <sys/resource.h>
#include <cmath>
#include <cstdio>
#include <ctime>

#include "library/loudness_meter.h"

using namespace Qt::StringLiterals;

namespace {

double threadCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

double childrenCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    const auto seconds = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
    };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Pink noise under a slow swell and a tone, at a level of its own per file, as MP3.
QStringList makeFiles(const QString& folder) {
    const struct {
        double volume;
        int bitrate;
        const char* noise;
    } kinds[] = {{0.9, 192, "pink"},  {0.3, 128, "pink"},  {0.08, 128, "white"},
                 {0.5, 320, "brown"}, {0.02, 128, "pink"}, {1.0, 192, "white"}};
    QStringList files;
    int n = 0;
    for (const auto& kind : kinds) {
        const QString path = folder + u"/track"_s + QString::number(++n) + u".mp3"_s;
        const QString graph =
            u"anoisesrc=color=%1:amplitude=%2:duration=180:sample_rate=44100,volume='0.55+0.45*sin(t/7)':eval=frame[a];"
            "sine=frequency=%3:duration=180:sample_rate=44100,volume=%4[b];[a][b]amix=inputs=2:normalize=0,"
            "aformat=channel_layouts=stereo"_s.arg(QString::fromLatin1(kind.noise))
                .arg(kind.volume)
                .arg(220 * n)
                .arg(kind.volume / 3);
        QProcess ffmpeg;
        ffmpeg.start(u"ffmpeg"_s, {u"-v"_s, u"error"_s, u"-y"_s, u"-filter_complex"_s, graph, u"-b:a"_s,
                                   QString::number(kind.bitrate) + u'k', path});
        ffmpeg.waitForFinished(120000);
        files << path;
    }
    return files;
}

struct Figures {
    double loudness = NAN;
    double truePeak = NAN;
};

// The anchor's run as operators time it: the filter with true peak, nothing printed per frame.
void ffmpegRun(const QString& path) {
    QProcess ffmpeg;
    ffmpeg.start(u"ffmpeg"_s, {u"-nostats"_s, u"-v"_s, u"error"_s, u"-threads"_s, u"1"_s, u"-i"_s, path, u"-af"_s,
                               u"ebur128=peak=true"_s, u"-f"_s, u"null"_s, u"-"_s});
    ffmpeg.waitForFinished(600000);
}

// The figures with three decimals (an untimed second run): the last integrated value and the largest true peak of
// the frame metadata.
Figures ffmpegFigures(const QString& path) {
    QProcess ffmpeg;
    ffmpeg.start(u"ffmpeg"_s,
                 {u"-nostats"_s, u"-v"_s, u"error"_s, u"-threads"_s, u"1"_s, u"-i"_s, path, u"-af"_s,
                  u"ebur128=metadata=1:peak=true,ametadata=mode=print:file=-"_s, u"-f"_s, u"null"_s, u"-"_s});
    ffmpeg.waitForFinished(600000);
    Figures f;
    double peak = 0;
    for (const QByteArray& line : ffmpeg.readAllStandardOutput().split('\n')) {
        if (line.startsWith("lavfi.r128.I="))
            f.loudness = line.mid(13).toDouble();
        else if (line.startsWith("lavfi.r128.true_peaks_ch"))
            peak = std::max(peak, line.mid(line.indexOf('=') + 1).toDouble());
    }
    f.truePeak = 20 * std::log10(peak);
    return f;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir folder;
    QStringList files = app.arguments().mid(1);
    if (files.isEmpty())
        files = makeFiles(folder.path());

    std::vector<Figures> ours;
    const double ourStart = threadCpuSeconds();
    for (const QString& file : files) {
        LoudnessMeter meter;
        BlockConsumer* consumers[] = {&meter};
        QString error;
        analyseSound(file, consumers, &error);
        const LoudnessFigures f = meter.figures();
        ours.push_back({f.loudness.value_or(NAN), f.truePeak});
    }
    const double ourCpu = threadCpuSeconds() - ourStart;

    const double theirStart = childrenCpuSeconds();
    for (const QString& file : files)
        ffmpegRun(file);
    const double theirCpu = childrenCpuSeconds() - theirStart;
    std::vector<Figures> theirs;
    for (const QString& file : files)
        theirs.push_back(ffmpegFigures(file));

    double worstLoudness = 0;
    double worstPeak = 0;
    for (size_t i = 0; i < ours.size(); ++i) {
        std::printf("%-40s ours %8.3f LUFS %7.2f dBTP   ffmpeg %8.3f LUFS %7.2f dBTP\n",
                    qPrintable(QDir(files[static_cast<qsizetype>(i)]).dirName()), ours[i].loudness, ours[i].truePeak,
                    theirs[i].loudness, theirs[i].truePeak);
        worstLoudness = std::max(worstLoudness, std::fabs(ours[i].loudness - theirs[i].loudness));
        worstPeak = std::max(worstPeak, std::fabs(ours[i].truePeak - theirs[i].truePeak));
    }
    const double count = static_cast<double>(files.size());
    std::printf("files: %d\n", static_cast<int>(files.size()));
    std::printf("ours:   %.2f files/s per core (%.2f s CPU)\n", count / ourCpu, ourCpu);
    std::printf("ffmpeg: %.2f files/s per core (%.2f s CPU)\n", count / theirCpu, theirCpu);
    std::printf("ratio (ours / ffmpeg, per core): %.2fx (target 1.5x)\n", theirCpu / ourCpu);
    std::printf("largest loudness difference: %.3f LU (target 0.1)\n", worstLoudness);
    std::printf("largest true peak difference: %.2f dB\n", worstPeak);
    return 0;
}
