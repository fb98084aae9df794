/*
 * Builds the display texts for the now-playing panel and picks picture indexes for position, bit
 * rate and sample rate. nowPlayingTexts reads the entry on air and its two neighbours from the
 * on-air list, the time from the player and bit rates from the library. The free functions are
 * pure lookups with no shared state.
 */
#include "station/now_playing.h"

#include <QFileInfo>

#include "audio/audio_library.h"
#include "audio/bass_simple.h"
#include "library/library_table.h"
#include "services/time_format.h"
#include "station/on_air_list.h"
#include "station/playlist_entry.h"

using namespace Qt::StringLiterals;

namespace {

QString extensionOf(const PlaylistEntry& entry) {
    return QFileInfo(entry.file).suffix().toUpper();
}

// The library lookup needs two steps, path to id and id to record; a miss at either step gives an
// empty string, so the text then reads " kbps" with no number.
QString bitrateOf(const PlaylistEntry& entry, const LibraryTable& library) {
    const auto id = library.LookupTrackID(entry.file);
    const auto row = id ? library.record(*id) : std::nullopt;
    return row ? QString::number(row->Bitrate) : QString();
}

}  // namespace

NowPlayingTexts nowPlayingTexts(const OnAirList& list, int k, const TBassSimple& player, const LibraryTable& library,
                                bool serverActive) {
    NowPlayingTexts texts;
    // An out-of-range index, an empty list or an inactive server leaves every text empty.
    if (!serverActive || list.count() == 0 || k < 0 || k >= list.count())
        return texts;
    const PlaylistEntry& entry = list.at(k);
    texts.current = u' ' + airNames(entry).text() + u" :: "_s + extensionOf(entry) + u" :: "_s + entry.durationText +
                    u" :: "_s + bitrateOf(entry, library) + u" kbps"_s;
    texts.position = player.TimePosition() + u'/' + entry.durationText;
    // The neighbours wrap around. With 5 entries, k = 0 gives previous 4 and next 1, and k = 4
    // gives previous 3 and next 0. With one entry both neighbours are the entry itself.
    const int p = k == 0 ? list.count() - 1 : k - 1;
    const int n = k == list.count() - 1 ? 0 : k + 1;
    auto info = [&](const PlaylistEntry& e) {
        return e.durationText + u" :: "_s + extensionOf(e) + u" :: "_s + bitrateOf(e, library) + u" kbps :: 44 kHz"_s;
    };
    texts.previousName = airNames(list.at(p)).text();
    texts.previousInfo = info(list.at(p));
    texts.previousFile = list.at(p).file;
    texts.nextName = airNames(list.at(n)).text();
    texts.nextInfo = info(list.at(n));
    texts.nextFile = list.at(n).file;
    return texts;
}

QString PositionText(int mode, double positionSeconds, double lengthSeconds) {
    // Negative modes also reach the default branch.
    switch (mode > 3 ? 0 : mode) {
        case 1:
            return FormatPlayTime(positionSeconds);
        case 2:
            // Remaining time is clamped at zero and truncated. For position 75.4 and length 200 it
            // is 124.6, which becomes 124.
            return u"- "_s + FormatSeconds(static_cast<qint64>(std::max(0.0, lengthSeconds - positionSeconds)));
        case 3:
            return FormatPlayTime(lengthSeconds);
        default:
            return FormatPlayTime(positionSeconds) + u'/' + FormatPlayTime(lengthSeconds);
    }
}

int BitrateImageIndex(int kbps) {
    // The position in this table is the picture index, e.g. 128 kbps gives 7. A rate that is not
    // listed, such as 100, gives -1.
    static const int rates[] = {16, 32, 48, 64, 80, 96, 112, 128, 160, 192, 224, 256, 288, 320};
    for (int i = 0; i < 14; ++i)
        if (rates[i] == kbps)
            return i;
    return -1;
}

int SampleRateImageIndex(int kHz) {
    // Only exact values match, e.g. 44 gives 3 and 44.1 cannot be passed.
    static const int rates[] = {16, 22, 32, 44, 48};
    for (int i = 0; i < 5; ++i)
        if (rates[i] == kHz)
            return i;
    return -1;
}
