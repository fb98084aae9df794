/*
 * Tests readTagDetails, summaryRows and the text helpers against MP3 files built in a temporary
 * folder. Each file starts as an untagged MP3 from makeMp3. It then gets an ID3v1 tag, or an
 * ID3v2.3 or 2.4 tag written through a callback that sets frames; the tagless case instead uses a
 * tone with known stream parameters. The tests check which frame fills each field, that 8-bit text
 * decodes as Windows-1251, that the front cover is chosen over earlier pictures, and how
 * summaryRows formats numbers for a locale.
 */
#include "library/tag_details.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <taglib/attachedpictureframe.h>
#include <taglib/id3v2tag.h>
#include <taglib/urllinkframe.h>

#include "tests/support/mp3_fixture.h"

using namespace Qt::StringLiterals;

namespace {

TagLib::ByteVector bytes(const QByteArray& data) {
    // Takes the length from size() rather than from a terminator, so zero bytes inside the data
    // are kept.
    return TagLib::ByteVector(data.constData(), static_cast<unsigned>(data.size()));
}

void addPicture(TagLib::ID3v2::Tag* tag, TagLib::ID3v2::AttachedPictureFrame::Type type, const QByteArray& data) {
    // Allocated with new because TagLib's ID3v2 tag takes ownership of frames passed to addFrame.
    auto* picture = new TagLib::ID3v2::AttachedPictureFrame;
    picture->setType(type);
    picture->setMimeType("image/png");
    picture->setPicture(bytes(data));
    tag->addFrame(picture);
}

class TagDetailsTest : public ::testing::Test {
protected:
    // Each call makes a fresh untagged MP3 in the test's folder, so every test adds its tags to a
    // known starting file.
    QString file(const QString& name) {
        QString path = QDir(dir.path()).filePath(name);
        makeMp3(path);
        return path;
    }
    QTemporaryDir dir;
};

TEST_F(TagDetailsTest, AnId3v1TagIsReadInItsCodePageAndFillsTheSummaryButTheYear) {
    const QString path = file(u"v1.mp3"_s);
    // The text fields are Windows-1251 bytes, so reading them back as the Russian strings shows
    // the ID3v1 tag is decoded in that code page.
    appendId3v1(path, {.title = cp1251(u"Группа крови"_s),
                       .artist = cp1251(u"Кино"_s),
                       .album = cp1251(u"Группа крови"_s),
                       .year = "1988",
                       .comment = cp1251(u"Лучшее"_s),
                       .track = 1,
                       .genre = 17});
    const auto details = readTagDetails(path);
    ASSERT_TRUE(details);
    EXPECT_EQ(details->v1.title, u"Группа крови"_s);
    EXPECT_EQ(details->v1.artist, u"Кино"_s);
    EXPECT_EQ(details->v1.album, u"Группа крови"_s);
    EXPECT_EQ(details->v1.year, u"1988"_s);
    EXPECT_EQ(details->v1.genre, u"Rock"_s);
    EXPECT_EQ(details->v1.trackNumber, u"1"_s);
    EXPECT_EQ(details->v1.comment, u"Лучшее"_s);
    EXPECT_EQ(details->v2.year, u"0"_s) << "an absent ID3v2 year reads 0";
    EXPECT_TRUE(details->v2.lyricist.isEmpty()) << "the ID3v1 comment stays on its own page";

    const auto rows = summaryRows(*details, QLocale::c());
    // Rows 0 to 4 hold tag values (title, artist, album, genre, year, in the order the expectation
    // below lists them) and rows 5 to 8 hold stream and file details.
    ASSERT_EQ(rows.size(), 9u);
    const QStringList values{rows[0].value, rows[1].value, rows[2].value, rows[3].value, rows[4].value};
    // The year row shows the ID3v2 "0" even though the ID3v1 year is 1988.
    EXPECT_EQ(values, QStringList({u"Группа крови"_s, u"Кино"_s, u"Группа крови"_s, u"Rock"_s, u"0"_s}))
        << "the year row takes the ID3v2 year, which is never empty";
}

TEST_F(TagDetailsTest, EveryId3v2FrameOfTheWindowIsRead) {
    const struct {
        int version;
        QString title;
    } versions[] = {{3, u"Звезда по имени Солнце"_s}, {4, u"Перемен"_s}};
    for (const auto& v : versions) {
        const QString path = file(u"v2-"_s + QString::number(v.version) + u".mp3"_s);
        writeId3v2(path, v.version, [&](TagLib::ID3v2::Tag* t) {
            setFrame(t, "TIT2", {v.title});
            setFrame(t, "TPE2", {u"Кино и друзья"_s});
            // Frames given several values are expected back as lists in the same order.
            setFrame(t, "TPE1", {u"Виктор Цой"_s, u"Кино"_s});
            setFrame(t, "TALB", {u"Звезда"_s});
            setFrame(t, "TCON", {u"Rock"_s, u"Русский рок"_s});
            setFrame(t, "TEXT", {u"Цой"_s});
            setFrame(t, "TCOM", {u"Цой"_s, u"Каспарян"_s});
            setFrame(t, "TCOP", {u"Мелодия"_s});
            setFrame(t, "TENC", {u"lame"_s});
            setFrame(t, "TRCK", {u"3/8"_s});
            setFrame(t, "TPOS", {u"1/2"_s});
            setFrame(t, "TSRC", {u"SUA018900001"_s});
            if (v.version == 3) {
                setFrame(t, "TYER", {u"1989"_s});
                setFrame(t, "TDAT", {u"0501"_s});
            } else {
                setFrame(t, "TDRC", {u"1989-01-05"_s});
            }
            auto* link = new TagLib::ID3v2::UrlLinkFrame("WOAR");
            link->setUrl("http://kino.example/");
            t->addFrame(link);
            // The back cover is added first, so taking the first picture would return "back" and
            // fail the cover check.
            addPicture(t, TagLib::ID3v2::AttachedPictureFrame::BackCover, "back");
            addPicture(t, TagLib::ID3v2::AttachedPictureFrame::FrontCover, "front");
        });
        const auto details = readTagDetails(path);
        ASSERT_TRUE(details) << v.version;
        const TagDetails::Version2& d = details->v2;
        EXPECT_EQ(d.title, v.title);
        EXPECT_EQ(d.artist, u"Кино и друзья"_s) << "the artist field is TPE2";
        EXPECT_EQ(d.leadArtist, QStringList({u"Виктор Цой"_s, u"Кино"_s}));
        EXPECT_EQ(d.album, u"Звезда"_s);
        EXPECT_EQ(d.year, u"1989"_s) << v.version;
        EXPECT_EQ(d.date, u"0501"_s) << v.version;
        EXPECT_EQ(d.genres, QStringList({u"Rock"_s, u"Русский рок"_s}));
        EXPECT_EQ(d.lyricist, QStringList{u"Цой"_s});
        EXPECT_EQ(d.composer, QStringList({u"Цой"_s, u"Каспарян"_s}));
        EXPECT_EQ(d.link, u"http://kino.example/"_s);
        EXPECT_EQ(d.copyright, u"Мелодия"_s);
        EXPECT_EQ(d.encodedBy, u"lame"_s);
        EXPECT_EQ(d.trackNumber, u"3/8"_s);
        EXPECT_EQ(d.discNumber, u"1/2"_s);
        EXPECT_EQ(d.isrc, u"SUA018900001"_s);
        EXPECT_EQ(details->cover, QByteArray("front")) << "the front cover, not the first picture";
        // listText ends every item with CR LF, so a single item gives "Цой\r\n".
        EXPECT_EQ(listText(d.lyricist), u"Цой\r\n"_s);
        EXPECT_EQ(summaryRows(*details, QLocale::c())[3].value, u"Rock; Русский рок"_s);
    }
}

// setLatin1Frame stores the bytes under the Latin-1 encoding marker; getting Cyrillic back shows
// the reader decodes such frames as Windows-1251.
TEST_F(TagDetailsTest, EightBitFramesAreReadAsWindows1251) {
    const QString path = file(u"cp1251.mp3"_s);
    writeId3v2(path, 3, [](TagLib::ID3v2::Tag* t) {
        setLatin1Frame(t, "TIT2", cp1251(u"Восьмиклассница"_s));
        setLatin1Frame(t, "TPE2", cp1251(u"Кино"_s));
    });
    const auto details = readTagDetails(path);
    ASSERT_TRUE(details);
    EXPECT_EQ(details->v2.title, u"Восьмиклассница"_s);
    EXPECT_EQ(details->v2.artist, u"Кино"_s);
}

TEST_F(TagDetailsTest, AFileWithoutTagsGivesEmptyFieldsAndItsStreamInformation) {
    const QString path = QDir(dir.path()).filePath(u"mono.mp3"_s);
    // Two seconds of 22050 Hz mono at 64 kbps, each value read back below.
    ToneSpec mono;
    mono.seconds = 2.0;
    mono.sampleRate = 22050;
    mono.channels = 1;
    mono.kbps = 64;
    makeTone(path, mono);
    const auto details = readTagDetails(path);
    ASSERT_TRUE(details);
    EXPECT_TRUE(details->v1.title.isEmpty() && details->v2.title.isEmpty() && details->v2.genres.isEmpty());
    EXPECT_TRUE(details->cover.isEmpty());
    EXPECT_EQ(details->v2.year, u"0"_s);
    EXPECT_EQ(layerText(details->layerCode), u"MPEG Layer 3"_s);
    EXPECT_EQ(channelModeText(details->channelModeCode), u"Mono"_s);
    EXPECT_EQ(details->sampleRate, 22050);
    EXPECT_EQ(details->bitrate, 64) << "a constant rate as the frames give it";
    EXPECT_EQ(details->seconds, 2);
    EXPECT_EQ(details->size, QFileInfo(path).size());
    // A path with no file gives an empty result rather than empty fields.
    EXPECT_FALSE(readTagDetails(QDir(dir.path()).filePath(u"none.mp3"_s)));
}

// Fills TagDetails by hand with no file behind it; code 1 maps to "MPEG Layer 3" and "Joint
// Stereo" according to the table at the end.
TEST(TagDetails, TheSummaryRoundsAndFormatsAsTheLocaleWrites) {
    TagDetails d;
    d.layerCode = 1;
    d.channelModeCode = 1;
    d.bitrate = 128;
    d.sampleRate = 44100;
    d.seconds = 185;
    // 4718592 is 4.5 × 1048576, so sizes are in units of 1024² bytes. The later 5000000 gives
    // 4.768…, shown as "4.77": two decimals at most, with trailing zeros dropped as in "4.5".
    d.size = 4718592;
    const struct {
        QLocale locale;
        QString size;
    } locales[] = {{QLocale::c(), u"4.5 Mb"_s}, {QLocale(QLocale::Russian, QLocale::Russia), u"4,5 Mb"_s}};
    for (const auto& l : locales) {
        const auto rows = summaryRows(d, l.locale);
        EXPECT_EQ(rows[5].value, u"MP3 (MPEG Layer 3)"_s);
        EXPECT_EQ(rows[6].value, u"3:05"_s);
        EXPECT_EQ(rows[7].value, u"44100 Hz, 128 kbps, Joint Stereo"_s);
        EXPECT_EQ(rows[8].value, l.size);
        EXPECT_EQ(rows[0].group, u"Теги"_s);
        EXPECT_EQ(rows[8].group, u"Файл"_s);
    }
    d.size = 5000000;
    EXPECT_EQ(summaryRows(d, QLocale::c())[8].value, u"4.77 Mb"_s);

    // The expected results are half-to-even. 2.5 gives 2 and 3.5 gives 4. At two digits, 0.125
    // gives 0.12 and 0.375 gives 0.38. Integers gain no decimal point.
    const struct {
        const char* number;
        int digits;
        const char* rounded;
    } cases[] = {{"2.5", 0, "2"},       {"3.5", 0, "4"},   {"0.125", 2, "0.12"},     {"0.375", 2, "0.38"},
                 {"44100", 1, "44100"}, {"4.5", 2, "4.5"}, {"1234567", 2, "1234567"}};
    for (const auto& c : cases)
        EXPECT_EQ(RoundToDigits(QString::fromLatin1(c.number), c.digits, QLocale::c()), QString::fromLatin1(c.rounded))
            << c.number;
    // The locale's comma is both parsed in the input and written in the result.
    EXPECT_EQ(RoundToDigits(u"4,567"_s, 2, QLocale(QLocale::Russian)), u"4,57"_s);

    const struct {
        int code;
        const char* layer;
        const char* mode;
    } codes[] = {{0, "Not Defined", "Stereo"},
                 {1, "MPEG Layer 3", "Joint Stereo"},
                 {2, "MPEG Layer 2", "Dual Channel"},
                 {3, "MPEG Layer 1", "Mono"}};
    // One integer code indexes both texts, from 0 to 3.
    for (const auto& c : codes) {
        EXPECT_EQ(layerText(c.code), QString::fromLatin1(c.layer));
        EXPECT_EQ(channelModeText(c.code), QString::fromLatin1(c.mode));
    }
}

}  // namespace
