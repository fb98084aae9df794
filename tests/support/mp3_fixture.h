#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>

namespace TagLib::ID3v2 {
class Tag;
}

// MP3 files for tests: a short tone encoded by the real lame once per test program, copied where needed.
// Tags are written with TagLib, or as raw bytes where a test needs bytes no tagger would write.

// Copies the tone (about one second, 128 kbit/s, no tags) to `path`.
void makeMp3(const QString& path);

// Encodes a sine tone with the real lame: its length, frequency, sampling rate, channel count and constant bit
// rate; `infoFrame` false leaves out lame's header frame, so players take the length from the bit rate.
struct ToneSpec {
    double seconds = 1.0;
    double frequency = 440;
    int sampleRate = 44100;
    int channels = 2;
    int kbps = 128;
    bool infoFrame = true;
    double amplitude = 0.37;
    // Digital silence around the tone, seconds.
    double silenceBefore = 0;
    double silenceAfter = 0;
};
void makeTone(const QString& path, const ToneSpec& spec);

// Writes an ID3v2 tag of the given major version (3 or 4), filled by `fill`.
void writeId3v2(const QString& path, int version, const std::function<void(TagLib::ID3v2::Tag*)>& fill);

// Appends an ID3v1.1 block of the given raw bytes.
struct Id3v1Fields {
    QByteArray title;
    QByteArray artist;
    QByteArray album;
    QByteArray year;
    QByteArray comment;
    int track = 0;
    int genre = 255;
};
void appendId3v1(const QString& path, const Id3v1Fields& fields);
// Appends an ID3v1 block whose title and artist are the given raw bytes.
void appendId3v1(const QString& path, const QByteArray& title, const QByteArray& artist);

// Sets a text frame to several values in the tag's encoding (UTF-16 for 3, UTF-8 for 4).
void setFrame(TagLib::ID3v2::Tag* tag, const char* id, const QStringList& values);
// Sets a text frame marked ISO-8859-1 whose text is the given raw bytes.
void setLatin1Frame(TagLib::ID3v2::Tag* tag, const char* id, const QByteArray& bytes);

// The text frame's values, read without the library's code.
QStringList frameValues(const QString& path, const char* id);
int tagVersion(const QString& path);

// Windows-1251 bytes of a Russian text.
QByteArray cp1251(const QString& text);
