/*
 * Checks how playlists are saved and loaded. SavePlaylist writes an index line for the entry on
 * air, then one line per entry. LoadPlaylist reads that back and also accepts damaged or foreign
 * files. FormatSeconds renders lengths. The fixture gives each test a temporary folder and a
 * three-entry list whose rows hold Cyrillic text, empty fields and a long duration.
 */
#include "station/playlist_file.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "services/time_format.h"
#include "tests/support/files.h"

using namespace Qt::StringLiterals;

namespace {

class PlaylistFileTest : public ::testing::Test {
protected:
    // Joins a name to the temporary folder. A name with a missing subfolder gives a path that
    // cannot be written.
    QString path(const QString& name = u"list.mvpl"_s) const { return QDir(dir.path()).filePath(name); }
    QTemporaryDir dir;
    const std::vector<PlaylistEntry> three{
        {u"/music/Кино - Группа крови.mp3"_s, u"Кино"_s, u"Группа крови"_s, u"4:45"_s, u"285"_s},
        {u"/music/b.mp3"_s, u""_s, u""_s, u"0:00"_s, u"0"_s},
        {u"/music/c.mp3"_s, u"AC/DC"_s, u"T.N.T."_s, u"62:05"_s, u"3725"_s},
    };
};

// Minutes do not wrap into hours, and seconds always take two digits. For example, 3725 seconds is
// 62 minutes 5 seconds, shown as 62:05.
TEST(FormatSeconds, MinutesAreNotLimited) {
    const struct {
        qint64 seconds;
        const char* text;
    } cases[] = {{0, "0:00"}, {9, "0:09"}, {59, "0:59"}, {60, "1:00"}, {3725, "62:05"}};
    for (const auto& c : cases)
        EXPECT_EQ(FormatSeconds(c.seconds), QLatin1String(c.text)) << c.seconds;
}

TEST_F(PlaylistFileTest, ARoundTripKeepsEntriesAndTheIndexOnAir) {
    ASSERT_TRUE(SavePlaylist(path(), three, 1));
    const QByteArray bytes = readBytes(path());
    // The index line, 1, comes first. Each entry's fields are joined by | with a trailing |, and
    // the line ends in CRLF.
    EXPECT_TRUE(bytes.startsWith("1\r\n/music/"));
    EXPECT_TRUE(bytes.endsWith("|AC/DC|T.N.T.|62:05|3725|\r\n"));
    const auto loaded = LoadPlaylist(path());
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->currentIndex, 1);
    EXPECT_EQ(loaded->entries, three);

    ASSERT_TRUE(SavePlaylist(path(), {}, 0));
    EXPECT_EQ(readBytes(path()), "0\r\n") << "an empty list gives the index line alone";
    // The save fails when the file's folder does not exist.
    EXPECT_FALSE(SavePlaylist(path(u"missing/list.mvpl"_s), three, 0));
}

TEST_F(PlaylistFileTest, WhatALineCannotHoldIsSavedAsSpacesAndTheListStaysTheSame) {
    const QChar nul(0);
    // A pipe, CR, LF or NUL would break the one-line format, so each is saved as one space. The
    // CRLF inside the title becomes two spaces.
    const std::vector<PlaylistEntry> awkward{
        {u"/music/a|b.mp3"_s, u"Кино|ДДТ"_s, u"Группа\r\nкрови"_s, u"4:45"_s, u"285"_s},
        {u"/music/line\nbreak.mp3"_s, u"A\rB"_s, u"x"_s + nul + u"y"_s, u"0:01|"_s, u"1\n"_s},
    };
    const std::vector<PlaylistEntry> asRead{
        {u"/music/a b.mp3"_s, u"Кино ДДТ"_s, u"Группа  крови"_s, u"4:45"_s, u"285"_s},
        {u"/music/line break.mp3"_s, u"A B"_s, u"x y"_s, u"0:01 "_s, u"1 "_s},
    };
    ASSERT_TRUE(SavePlaylist(path(), awkward, 1));
    const QByteArray first = readBytes(path());
    const auto loaded = LoadPlaylist(path());
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->entries, asRead);
    // Saving what was read gives the very same bytes, so the replacement is stable across round
    // trips.
    ASSERT_TRUE(SavePlaylist(path(), loaded->entries, *loaded->currentIndex));
    EXPECT_EQ(readBytes(path()), first);
    const auto again = LoadPlaylist(path());
    ASSERT_TRUE(again);
    EXPECT_EQ(again->entries, asRead);
}

TEST_F(PlaylistFileTest, DamagedAndForeignFilesLoadWhatTheyHold) {
    const QString longText(200000, u'x');
    const struct {
        const char* name;
        QByteArray bytes;
        std::optional<int> index;
        std::vector<PlaylistEntry> entries;
    } cases[] = {
        {"no index line", "/a.mp3|A|T|1:00|60|\r\n", std::nullopt, {{u"/a.mp3"_s, u"A"_s, u"T"_s, u"1:00"_s, u"60"_s}}},
        {"short line", "2\n/a.mp3|A\n", 2, {{u"/a.mp3"_s, u"A"_s, u""_s, u""_s, u""_s}}},
        {"empty file", "", std::nullopt, {}},
        {"UTF-8 mark",
         "\xEF\xBB\xBF"
         "3\r\n/ё.mp3|Ёж|||\r\n",
         3,
         {{u"/ё.mp3"_s, u"Ёж"_s, u""_s, u""_s, u""_s}}},
        {"UTF-16 mark",
         QByteArray("\xFF\xFE"
                    "5\0\r\0\n\0/\0a\0|\0",
                    14),
         5,
         {{u"/a"_s, u""_s, u""_s, u""_s, u""_s}}},
        {"very long line", "1\r\n" + longText.toUtf8() + "|x|", 1, {{longText, u"x"_s, u""_s, u""_s, u""_s}}},
    };
    // Each case is loaded from raw bytes. With no index line, currentIndex stays empty. Missing
    // fields become empty strings. A bare LF ends a line. A byte-order mark selects UTF-8 or
    // UTF-16. A 200000-character line with no final newline is kept whole.
    for (const auto& c : cases) {
        writeBytes(path(), c.bytes);
        const auto loaded = LoadPlaylist(path());
        ASSERT_TRUE(loaded) << c.name;
        EXPECT_EQ(loaded->currentIndex, c.index) << c.name;
        EXPECT_EQ(loaded->entries, c.entries) << c.name;
    }
    EXPECT_FALSE(LoadPlaylist(path(u"missing.mvpl"_s)));
    // Bytes no text holds are no list at all.
    writeBytes(path(), QByteArray("\x00\x01\xFF|\xFE\r\n\r\n", 9));
    // The optional out-parameter tells why a load failed; here the bytes are refused as not text.
    TextRefusal refusal = TextRefusal::None;
    EXPECT_FALSE(LoadPlaylist(path(), &refusal));
    EXPECT_EQ(refusal, TextRefusal::NotText);
}

}  // namespace
