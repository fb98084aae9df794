#pragma once

#include <QString>

class LibraryTable;
class OnAirList;
class TBassSimple;
struct PlaylistEntry;

// What the now-playing panel shows, worked out from the on-air list, the entry on air, the player and the
// library. The panel only copies these texts into its labels.
struct NowPlayingTexts {
    QString current;   // lCurPlayFile
    QString position;  // pCurFilePosition
    QString previousName, previousInfo, previousFile;
    QString nextName, nextInfo, nextFile;
};

// The texts for the entry on air; empty texts when the server does not stream. A track without a library row
// shows everything but its bit rate.
NowPlayingTexts nowPlayingTexts(const OnAirList& list, int currentIndex, const TBassSimple& player,
                                const LibraryTable& library, bool serverActive);

// Mode 0 "position/length", 1 "position", 2 "- remaining", 3 "length"; above 3 counts as 0.
QString PositionText(int mode, double positionSeconds, double lengthSeconds);

// Picture indexes for a bit rate in kbit/s and a sampling rate in kHz; -1 for one that has none.
int BitrateImageIndex(int kbps);
int SampleRateImageIndex(int kHz);
