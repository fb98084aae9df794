#pragma once

#include <QByteArray>
#include <QLocale>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>
#include <vector>

// Everything the tag window shows about one MP3 file: the ID3v1 fields, the ID3v2 frames (identifiers of
// ID3v2.3), the front cover and the MPEG stream's information. Read only; nothing is ever written.
struct TagDetails {
    struct Version1 {
        QString title;
        QString artist;
        QString album;
        QString year;
        QString genre;  // the genre byte's name
        QString trackNumber;
        QString comment;
    };
    struct Version2 {
        QString title;                       // TIT2
        QString artist;                      // TPE2 (band / accompaniment)
        QString album;                       // TALB
        QString year = QStringLiteral("0");  // TYER as a number, "0" when absent
        QStringList genres;                  // TCON
        QStringList lyricist;                // TEXT
        QString link;                        // WOAR
        QStringList composer;                // TCOM
        QStringList leadArtist;              // TPE1
        QString copyright;                   // TCOP
        QString encodedBy;                   // TENC
        QString trackNumber;                 // TRCK
        QString discNumber;                  // TPOS
        QString date;                        // TDAT, "DDMM"
        QString isrc;                        // TSRC
    };

    Version1 v1;
    Version2 v2;
    QByteArray cover;  // the front cover's picture data as stored (JPEG, PNG); empty when there is none

    int layerCode = 0;        // the header's two layer bits: 1 Layer 3, 2 Layer 2, 3 Layer 1, 0 none
    int channelModeCode = 0;  // the header's two mode bits: 0 stereo, 1 joint, 2 dual channel, 3 mono
    int bitrate = 0;          // kbit/s
    int sampleRate = 0;       // Hz
    int seconds = 0;
    qint64 size = 0;  // bytes
};

// Reads the file; empty when it cannot be opened. A file without tags gives empty fields.
std::optional<TagDetails> readTagDetails(const QString& path);

QString layerText(int code);
QString channelModeText(int code);

// A number text rounded to `digits` decimals, halves to the even neighbour, both ways in `locale`'s form.
QString RoundToDigits(const QString& number, int digits, const QLocale& locale);

// A list frame's entries as a memo shows them: each followed by CR LF.
QString listText(const QStringList& entries);
// The same in a one-line box: separated by "; ".
QString lineText(const QStringList& entries);

// The nine rows of the summary: group, property, value. Tags from ID3v2, or ID3v1 where ID3v2's is empty.
struct SummaryRow {
    QString group;
    QString property;
    QString value;
};
std::vector<SummaryRow> summaryRows(const TagDetails& details, const QLocale& locale);
// The rows of a measured file's loudness (LUFS, LU) and true peak (dBTP).
std::vector<SummaryRow> loudnessSummaryRows(double loudness, double range, double truePeak, const QLocale& locale);
