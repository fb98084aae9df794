/*
 * Tests reading and writing of MP3 tags: readFileTags turns ID3v2 and ID3v1 frames, together with
 * the stream's length and bitrate, into FileTags, and writeTagField stores one TrackRecord field
 * back into the file. Each fixture test builds its files in a temporary directory with makeMp3 or
 * makeTone and writes frames with writeId3v2 and appendId3v1. It then reads them back through the
 * read helper or checks raw frames with frameValues. Later tests cut files short, cap file size
 * and compare inodes to show that a failed write leaves the original bytes.
 */
#include "library/id3_tags.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <taglib/id3v2tag.h>
#include <unistd.h>
#include <csignal>

#include "tests/support/files.h"
#include "tests/support/mp3_fixture.h"

using namespace Qt::StringLiterals;

namespace {

class Id3TagsTest : public ::testing::Test {
protected:
    // Makes a fresh MP3 in the temporary directory; with the default name, repeated calls within
    // one test reuse the same path.
    QString mp3(const QString& name = u"track.mp3"_s) {
        QString p = QDir(dir.path()).filePath(name);
        makeMp3(p);
        return p;
    }
    // Wraps readFileTags with a check that reading succeeded; on failure the test is marked failed
    // and default FileTags come back, so the expectations that follow fail rather than crash.
    FileTags read(const QString& file, const TagTextCleaner& cleaner = {}) {
        const auto tags = readFileTags(file, cleaner);
        EXPECT_TRUE(tags);
        return tags.value_or(FileTags{});
    }

    // Removed with its contents when the fixture ends, so each test starts from an empty folder.
    QTemporaryDir dir;
};

TEST(TagText, RemovalListIsAppliedInTurnWithoutTrimming) {
    // Entries are removed in list order and the result is not trimmed: "Song (Live at Moscow)
    // [Rip]" loses " (Live at Moscow)" to give "Song [Rip]", then "[Rip]" to give "Song " with its
    // trailing space. A false first flag turns removal off.
    const QStringList list{u"[Rip]"_s, u" (Live at Moscow)"_s};
    const struct {
        TagTextCleaner cleaner;
        QString in;
        QString out;
    } cases[] = {
        {{true, list}, u"Song (Live at Moscow) [Rip]"_s, u"Song "_s},
        {{true, list}, u"[rip] Song"_s, u"[rip] Song"_s},  // letter case counts
        {{true, {}}, u" Song "_s, u" Song "_s},
        {{true, {u""_s}}, u"Song"_s, u"Song"_s},
        {{false, list}, u"Song [Rip]"_s, u"Song [Rip]"_s},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.cleaner.RemoveTagText(c.in), c.out) << c.in.toStdString();
}

TEST_F(Id3TagsTest, ArtistComesFromTheFirstTwoPerformersOrTheBand) {
    // Only the first two performers are joined with a slash, so A, B, C reads as "A/B"; TPE2 is
    // used only when TPE1 is absent, and with neither the artist is empty.
    const struct {
        QStringList tpe1;
        QString tpe2;
        QString artist;
    } cases[] = {
        {{u"Кино"_s}, u""_s, u"Кино"_s},
        {{u"A"_s, u"B"_s, u"C"_s}, u""_s, u"A/B"_s},
        {{}, u"Band"_s, u"Band"_s},
        {{}, u""_s, u""_s},
    };
    // Every case runs on both ID3v2.3 and v2.4, which store several TPE1 values differently.
    for (int version : {3, 4}) {
        for (const auto& c : cases) {
            const QString file = mp3();
            writeId3v2(file, version, [&](TagLib::ID3v2::Tag* t) {
                if (!c.tpe1.isEmpty())
                    setFrame(t, "TPE1", c.tpe1);
                if (!c.tpe2.isEmpty())
                    setFrame(t, "TPE2", {c.tpe2});
            });
            EXPECT_EQ(read(file).artist, c.artist) << version << " " << c.artist.toStdString();
        }
    }
}

TEST_F(Id3TagsTest, ArtistWriteBackSplitsAtSlashesExceptInWebAddresses) {
    // Writing splits the artist at each slash into TPE1 values and puts the unsplit text in TPE2.
    // Reading joins only the first two, so "A/B/C" comes back as "A/B". A trailing slash keeps an
    // empty second value, and the web address stays one value.
    const struct {
        QString artist;
        QStringList tpe1;
        QString readBack;
    } cases[] = {
        {u"Чиж/Шевчук"_s, {u"Чиж"_s, u"Шевчук"_s}, u"Чиж/Шевчук"_s},
        {u"A/B/C"_s, {u"A"_s, u"B"_s, u"C"_s}, u"A/B"_s},
        {u"AC/"_s, {u"AC"_s, u""_s}, u"AC/"_s},
        {u"http://radio.example/dj"_s, {u"http://radio.example/dj"_s}, u"http://radio.example/dj"_s},
        {u"ДДТ"_s, {u"ДДТ"_s}, u"ДДТ"_s},
    };
    for (const auto& c : cases) {
        TrackRecord row;
        row.File = mp3();
        row.Artist = c.artist;
        ASSERT_TRUE(writeTagField(row, LibraryField::Artist));
        EXPECT_EQ(frameValues(row.File, "TPE1"), c.tpe1) << c.artist.toStdString();
        EXPECT_EQ(frameValues(row.File, "TPE2"), QStringList{c.artist});
        EXPECT_EQ(read(row.File).artist, c.readBack);
    }
}

TEST_F(Id3TagsTest, GenresYearAlbumAndTheId3v1Fallback) {
    const QString file = mp3();
    writeId3v2(file, 3, [](TagLib::ID3v2::Tag* t) {
        setFrame(t, "TCON", {u"Rock"_s, u"Шансон"_s});
        setFrame(t, "TYER", {u"1988"_s});
        setFrame(t, "TALB", {u"Группа крови"_s});
    });
    appendId3v1(file, "Title from v1", "Artist from v1");
    const FileTags tags = read(file);
    // Each genre is followed by "\r\n", so two TCON values read as "Rock\r\nШансон\r\n"; title and
    // artist are missing from the ID3v2 tag and come from the ID3v1 tag appended after it.
    EXPECT_EQ(tags.genre, u"Rock\r\nШансон\r\n"_s);
    EXPECT_EQ(tags.year, 1988);
    EXPECT_EQ(tags.album, u"Группа крови"_s);
    EXPECT_EQ(tags.title, u"Title from v1"_s);
    EXPECT_EQ(tags.artist, u"Artist from v1"_s) << "ID3v1 stands in where ID3v2 has nothing";
    // The generated stream is expected to last one second at about 128 kbit/s.
    EXPECT_EQ(tags.duration, 1);
    EXPECT_NEAR(tags.bitrate, 128, 8);

    const QString single = mp3(u"single.mp3"_s);
    // A TCON that holds only the number 17 is expected to read as the ID3v1 genre "Rock".
    writeId3v2(single, 4, [](TagLib::ID3v2::Tag* t) { setFrame(t, "TCON", {u"17"_s}); });
    EXPECT_EQ(read(single).genre, u"Rock\r\n"_s) << "numeric references name ID3v1 genres";
}

// A playlist line cannot hold "|" or line breaks: they enter the library as spaces, whatever the file is named.
TEST_F(Id3TagsTest, BarsAndLineBreaksInTagsEnterAsSpaces) {
    const QString file = mp3(u"a|b\nc.mp3"_s);
    writeId3v2(file, 4, [](TagLib::ID3v2::Tag* t) {
        setFrame(t, "TPE1", {u"Кино|ДДТ"_s});
        setFrame(t, "TIT2", {u"Группа\r\nкрови"_s});
        setFrame(t, "TALB", {u"A\nB"_s});
        setFrame(t, "TCON", {u"Rock|Pop"_s, u"Шансон"_s});
    });
    const FileTags tags = read(file);
    EXPECT_EQ(tags.artist, u"Кино ДДТ"_s);
    // Every bar and every line-break character becomes one space, so "\r\n" in the title turns
    // into two spaces.
    EXPECT_EQ(tags.title, u"Группа  крови"_s);
    EXPECT_EQ(tags.album, u"A B"_s);
    EXPECT_EQ(tags.genre, u"Rock Pop\r\nШансон\r\n"_s);
}

TEST_F(Id3TagsTest, RussianTextReadsTheSameInEveryEncoding) {
    const QString title = u"Звезда по имени Солнце"_s;
    const QString v1 = mp3(u"v1.mp3"_s);
    // Windows-1251 bytes in an ID3v1 tag must read back as the same Cyrillic text.
    appendId3v1(v1, cp1251(u"Звезда"_s), cp1251(u"Кино"_s));
    EXPECT_EQ(read(v1).title, u"Звезда"_s);

    // Three ways of storing the same TIT2: Windows-1251 bytes or UTF-8 bytes inside a frame marked
    // ISO-8859-1, and a proper UTF-16 frame. Each must read back unchanged.
    const struct {
        const char* name;
        std::function<void(TagLib::ID3v2::Tag*)> fill;
    } cases[] = {
        {"cp1251 in an ISO-8859-1 frame", [&](auto* t) { setLatin1Frame(t, "TIT2", cp1251(title)); }},
        {"UTF-8 in an ISO-8859-1 frame", [&](auto* t) { setLatin1Frame(t, "TIT2", title.toUtf8()); }},
        {"UTF-16 frame", [&](auto* t) { setFrame(t, "TIT2", {title}); }},
    };
    for (const auto& c : cases) {
        const QString file = mp3();
        writeId3v2(file, 3, c.fill);
        EXPECT_EQ(read(file).title, title) << c.name;
    }
}

TEST_F(Id3TagsTest, WriteBackKeepsTheVersionAndId3v1AndAppendsGenres) {
    const QString file = mp3();
    writeId3v2(file, 3, [](TagLib::ID3v2::Tag* t) { setFrame(t, "TCON", {u"Rock"_s}); });
    appendId3v1(file, "Old v1 title", "Old v1 artist");
    // The last 128 bytes are the ID3v1 tag just appended; writing ID3v2 fields must leave them
    // byte for byte.
    const QByteArray v1Before = readBytes(file).right(128);

    TrackRecord row;
    row.File = file;
    row.Genre = u"Jazz"_s;
    row.Title = u"Новое"_s;
    row.Album = u"Альбом"_s;
    row.Year = 2001;
    for (LibraryField f : {LibraryField::Genre, LibraryField::Title, LibraryField::Album, LibraryField::Year})
        ASSERT_TRUE(writeTagField(row, f));
    // Genre writes add to the genres already present instead of replacing them, so "Rock" plus
    // "Jazz" reads as "Rock\r\nJazz\r\n", and the tag stays version 2.3.
    EXPECT_EQ(read(file).genre, u"Rock\r\nJazz\r\n"_s);
    EXPECT_EQ(frameValues(file, "TIT2"), QStringList{u"Новое"_s});
    EXPECT_EQ(frameValues(file, "TALB"), QStringList{u"Альбом"_s});
    EXPECT_EQ(read(file).year, 2001);
    EXPECT_EQ(tagVersion(file), 3);
    EXPECT_EQ(readBytes(file).right(128), v1Before);

    // A path that does not exist must make the write report failure.
    row.File = QDir(dir.path()).filePath(u"gone.mp3"_s);
    EXPECT_FALSE(writeTagField(row, LibraryField::Title));
    // Two genre texts that are no ID3v1 genres do not fit a v2.3 tag: it becomes v2.4 and keeps both.
    const QString texts = mp3(u"texts.mp3"_s);
    writeId3v2(texts, 3, [](TagLib::ID3v2::Tag* t) { setFrame(t, "TCON", {u"Шансон"_s}); });
    row.File = texts;
    row.Genre = u"Русский рок\r\n"_s;
    ASSERT_TRUE(writeTagField(row, LibraryField::Genre));
    EXPECT_EQ(read(texts).genre, u"Шансон\r\nРусский рок\r\n"_s);

    // Root ignores permission bits, so the read-only case runs only for other users.
    if (geteuid() != 0) {
        row.File = file;
        QFile::setPermissions(file, QFile::ReadOwner);
        EXPECT_FALSE(writeTagField(row, LibraryField::Title));
    }
}

// A file's length is what its stream plays: a file cut short in copying shows the part that is there, whether a
// header frame counts the frames it once had or not.
TEST_F(Id3TagsTest, TheLengthIsWhatTheStreamHolds) {
    const struct {
        const char* name;
        bool infoFrame;
        double kept;  // the share of the file's bytes left
        bool tags;
        int seconds;
    } cases[] = {
        {"whole.mp3", true, 1.0, false, 10},     {"tagged.mp3", true, 1.0, true, 10},
        {"cut.mp3", true, 0.4, false, 4},        {"cut-tagged.mp3", true, 0.4, true, 4},
        {"cut-plain.mp3", false, 0.4, false, 4},
    };
    // Two ten-second tones serve as the source for every case: one with a header frame counting
    // its frames, one without.
    const QString tone = QDir(dir.path()).filePath(u"tone.mp3"_s);
    const QString plainTone = QDir(dir.path()).filePath(u"plain.mp3"_s);
    makeTone(tone, {.seconds = 10});
    makeTone(plainTone, {.seconds = 10, .infoFrame = false});
    for (const auto& c : cases) {
        const QString file = QDir(dir.path()).filePath(QString::fromUtf8(c.name));
        const QByteArray bytes = readBytes(c.infoFrame ? tone : plainTone);
        // Keeps the leading share of the bytes: with kept 0.4, a ten-second tone keeps about four
        // seconds of frames, and 4 is expected even where the header still counts ten.
        writeBytes(file, bytes.left(static_cast<qsizetype>(static_cast<double>(bytes.size()) * c.kept)));
        // Tags go on after cutting, so an ID3v2 tag in front and an ID3v1 tag behind must not
        // change the measured length.
        if (c.tags) {
            writeId3v2(file, 3, [](TagLib::ID3v2::Tag* t) { setFrame(t, "TIT2", {u"Звезда"_s}); });
            appendId3v1(file, cp1251(u"Звезда"_s), cp1251(u"Кино"_s));
        }
        const FileTags tags = read(file);
        EXPECT_EQ(tags.duration, c.seconds) << c.name;
        EXPECT_NEAR(tags.bitrate, 128, 2) << c.name;
    }
}

TEST_F(Id3TagsTest, FilesWithoutSoundCannotBeReadAndSayWhy) {
    // A tag and nothing after it.
    const QString tagOnly = mp3(u"tag-only.mp3"_s);
    writeId3v2(tagOnly, 3, [](TagLib::ID3v2::Tag* t) { setFrame(t, "TIT2", {u"Звезда"_s}); });
    const QByteArray tagged = readBytes(tagOnly);
    // The ID3v2 size sits in header bytes 6 to 9 as four 7-bit groups, highest first; adding the
    // 10-byte header gives the full tag length. For example, 00 00 02 01 gives 2*128+1 = 257, so
    // 267 bytes are kept and the audio after them is dropped.
    int tagSize = 10;
    for (int i = 6; i < 10; ++i)
        tagSize += (tagged[i] & 0x7f) << (7 * (9 - i));
    writeBytes(tagOnly, tagged.left(tagSize));
    const struct {
        QString name;
        QByteArray bytes;
        QString error;
    } cases[] = {
        {u"empty.mp3"_s, QByteArray(), u"файл пуст"_s},
        {u"notes.mp3"_s, QByteArray(4096, 'x'), u"в файле нет звука MP3"_s},
        {u"noise.mp3"_s, QByteArray(4096, '\xff'), u"в файле нет звука MP3"_s},
    };
    for (const auto& c : cases) {
        const QString file = QDir(dir.path()).filePath(c.name);
        writeBytes(file, c.bytes);
        QString error;
        EXPECT_FALSE(readFileTags(file, {}, &error)) << c.name.toStdString();
        EXPECT_EQ(error, c.error) << c.name.toStdString();
    }
    QString error;
    EXPECT_FALSE(readFileTags(tagOnly, {}, &error));
    EXPECT_EQ(error, u"в файле нет звука MP3"_s);
    // A missing path fails with its own message; reusing the same error string shows that the
    // earlier text is overwritten.
    EXPECT_FALSE(readFileTags(QDir(dir.path()).filePath(u"missing.mp3"_s), {}, &error));
    EXPECT_EQ(error, u"файл не найден"_s);
}

// Files may not grow past `bytes` while it lives; a write that would is cut short with EFBIG, as on a full disk.
class FileSizeLimit {
public:
    // Saves the old limit so the destructor can restore it, and leaves the hard limit as it was.
    // SIGXFSZ is ignored because by default it ends the process when a write crosses the limit;
    // with the signal ignored, the write fails with EFBIG instead.
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &m_before);
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{bytes, m_before.rlim_max};
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &m_before);
        std::signal(SIGXFSZ, SIG_DFL);
    }
    // Copying is deleted, since two objects would each restore the saved limit.
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit m_before{};
};

// Returns the inode number of the path, or 0 when stat fails, through the zeroed struct. A file
// replaced by a finished copy gets a new inode, while an in-place write keeps the old one.
ino_t inodeOf(const QString& path) {
    struct stat st {};
    stat(QFile::encodeName(path).constData(), &st);
    return st.st_ino;
}

// A tag that fits where the old one was is written over it; a larger one goes into a copy that replaces the file
// only when complete, so a write cut short leaves the file as it was.
TEST_F(Id3TagsTest, ATagWriteNeverLeavesADamagedFile) {
    const struct {
        const char* name;
        QString title;
        bool cutShort;
        bool written;
        bool sameInode;
    } cases[] = {{"fits in place", u"Другое название"_s, false, true, true},
                 {"grows", QString(5000, u'Ж'), false, true, false},
                 {"cut short", QString(5000, u'Ж'), true, false, true}};
    // All nine owner, group and other bits; masking with them keeps the per-user bits that
    // QFile::permissions also reports out of the comparison.
    const auto modeBits = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                          QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = mp3(QString::fromLatin1(c.name) + u".mp3"_s);
        const QByteArray audio = readBytes(file);
        writeId3v2(file, 3, [](TagLib::ID3v2::Tag* t) { setFrame(t, "TIT2", {u"Старое название"_s}); });
        // An unusual mode is set so that a replacing copy can be seen to carry it over.
        QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup);
        const QByteArray before = readBytes(file);
        const ino_t inode = inodeOf(file);

        TrackRecord row;
        row.File = file;
        row.Title = c.title;
        bool written = false;
        if (c.cutShort) {
            // The limit lets the file stay as it is but stops any copy from growing more than 1000
            // bytes past its size. 5000 'Ж' need far more room in the tag, so the write must fail
            // and the file keeps its inode and bytes. The limit ends with this block, before the
            // checks.
            FileSizeLimit limit(static_cast<rlim_t>(before.size()) + 1000);
            written = writeTagField(row, LibraryField::Title);
        } else {
            written = writeTagField(row, LibraryField::Title);
        }
        EXPECT_EQ(written, c.written);
        EXPECT_EQ(inodeOf(file) == inode, c.sameInode);
        if (c.written) {
            EXPECT_EQ(frameValues(file, "TIT2"), QStringList{row.Title});
            EXPECT_TRUE(readBytes(file).endsWith(audio)) << "the audio is whole";
            EXPECT_EQ(QFile::permissions(file) & modeBits, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup);
        } else {
            EXPECT_EQ(readBytes(file), before) << "byte for byte as it was";
        }
        // Hidden .tagtmp-* files must be gone whether or not the write succeeded.
        EXPECT_TRUE(QDir(dir.path()).entryList({u".tagtmp-*"_s}, QDir::Hidden | QDir::Files).isEmpty())
            << "no copy left behind";
    }
}

}  // namespace
