/*
 * Checks the captions that fileNameCaptions offers for a file name when the chosen column is
 * Artist or Title, and how splitArtistAndTitle cuts a default caption into artist and title. Each
 * table row goes through the function, and every optional result is compared as text through show,
 * so an absent caption and an empty one can never pass for each other.
 */
#include "library/file_name_fields.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// A present caption is wrapped in brackets and an absent one becomes the word hidden, so an empty
// string prints as [] and a failing row shows which case it hit.
std::string show(const std::optional<QString>& caption) {
    return caption ? '[' + caption->toStdString() + ']' : std::string("hidden");
}

TEST(FileNameFields, CaptionsOfTheMenuFollowTheFileName) {
    // first is the caption cut at the separator, second the same cut with underscores turned to
    // spaces, whole the name with ".mp3" dropped; {} means that menu item is hidden.
    const struct {
        const char* name;
        std::optional<LibraryField> field;
        std::optional<QString> first, second, whole;
    } cases[] = {
        {"Artist - Title.mp3", LibraryField::Artist, u"Artist"_s, {}, u"Artist - Title"_s},
        {"Artist - Title.mp3", LibraryField::Title, u"Title"_s, {}, u"Artist - Title"_s},
        // Hyphens on both sides: the artist ends at the first one, the title keeps the others.
        {"Jay-Z - Big-Pimpin.mp3", LibraryField::Artist, u"Jay"_s, {}, u"Jay-Z - Big-Pimpin"_s},
        {"Jay-Z - Big-Pimpin.mp3", LibraryField::Title, u"Z - Big-Pimpin"_s, {}, u"Jay-Z - Big-Pimpin"_s},
        // The en dash counts only without a hyphen, the em dash only without both.
        {"Ария \u2013 Улица роз.mp3", LibraryField::Artist, u"Ария"_s, {}, u"Ария \u2013 Улица роз"_s},
        {"Ария \u2014 Улица роз.mp3", LibraryField::Title, u"Улица роз"_s, {}, u"Ария \u2014 Улица роз"_s},
        {"A\u2014B \u2013 C.mp3", LibraryField::Artist, u"A\u2014B"_s, {}, u"A\u2014B \u2013 C"_s},
        // Underscores: for the artist anywhere in the name; a trailing one leaves a trailing space.
        {"Some_Band_ - Song.mp3", LibraryField::Artist, u"Some_Band_"_s, u"Some Band "_s, u"Some_Band_ - Song"_s},
        {"Band - Song_Name.mp3", LibraryField::Artist, u"Band"_s, u"Band"_s, u"Band - Song_Name"_s},
        {"Band_X - Song.mp3", LibraryField::Title, u"Song"_s, {}, u"Band_X - Song"_s},
        {"Band - Song_Name.mp3", LibraryField::Title, u"Song_Name"_s, u"Song Name"_s, u"Band - Song_Name"_s},
        // No separator: only the whole name; ".mp3" goes wherever it stands, ".MP3" stays.
        {"Song.mp3.mp3", LibraryField::Title, {}, {}, u"Song"_s},
        {"Song.MP3", LibraryField::Artist, {}, {}, u"Song.MP3"_s},
    };
    for (const auto& c : cases) {
        const FileNameCaptions captions = fileNameCaptions(QString::fromUtf8(c.name), c.field);
        EXPECT_EQ(show(captions.fromSeparator), show(c.first)) << c.name;
        EXPECT_EQ(show(captions.withSpaces), show(c.second)) << c.name;
        EXPECT_EQ(show(captions.wholeName), show(c.whole)) << c.name;
        // The artist-and-title item always carries the same caption as the whole-name item, so one
        // expected value checks both.
        EXPECT_EQ(show(captions.artistAndTitle), show(c.whole)) << c.name;
    }
    // Album and no column at all: each of the four captions must be absent.
    for (const auto other : {std::optional<LibraryField>(LibraryField::Album), std::optional<LibraryField>()}) {
        const FileNameCaptions captions = fileNameCaptions(u"Artist - Title.mp3"_s, other);
        EXPECT_FALSE(captions.fromSeparator || captions.withSpaces || captions.wholeName || captions.artistAndTitle)
            << "other columns hide the items and keep the default item's caption";
    }
}

TEST(FileNameFields, TheDefaultItemSplitsAtEachSeparatorInTurn) {
    // A missing artist means no separator was found; the title is always present.
    const struct {
        QString caption;
        std::optional<QString> artist;
        QString title;
    } cases[] = {
        {u"Artist - Title"_s, u"Artist "_s, u" Title"_s},
        {u"Jay-Z - Big-Pimpin"_s, u"Jay"_s, u"Z - Big-Pimpin"_s},
        {u"One - Two \u2013 Three"_s, u" Two "_s, u" Three"_s},
        {u"A\u2013B\u2014C"_s, u"B"_s, u"C"_s},
        {u"File"_s, {}, u"File"_s},
    };
    for (const auto& c : cases) {
        // "File" has no separator, so it comes back whole as the title with no artist.
        const ArtistAndTitle parts = splitArtistAndTitle(c.caption);
        EXPECT_EQ(show(parts.artist), show(c.artist)) << c.caption.toStdString();
        EXPECT_EQ(parts.title, c.title) << c.caption.toStdString();
    }
}

}  // namespace
