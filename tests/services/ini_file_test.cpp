/*
 * Tests the INI helpers: parseProfileInt's handling of decimal, signed and hexadecimal text,
 * IniFile's lookup of sections and keys regardless of case, and how save rewrites a file. The
 * round trip loads hand-written text that mixes comments, blank lines, CRLF and broken lines,
 * changes one value and adds a section, then compares the exact bytes written back.
 */
#include "services/ini_file.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "tests/support/files.h"

using namespace Qt::StringLiterals;

namespace {

// Each case pairs input text with the expected result. nullopt marks text that must be rejected:
// nothing, letters, a fraction, a bare hex prefix, a doubled sign, a value too large for int, or
// trailing junk.
TEST(ProfileInt, ReadsWhatTheProfileFunctionsRead) {
    const struct {
        const char* text;
        std::optional<int> value;
    } cases[] = {
        {"12", 12},
        {" 7 ", 7},
        {"-1", -1},
        {"0x1F40", 8000},
        {"0X10", 16},
        {"+3", 3},
        {"", std::nullopt},
        {"abc", std::nullopt},
        {"1.5", std::nullopt},
        {"0x", std::nullopt},
        {"--1", std::nullopt},
        {"99999999999", std::nullopt},
        {"12abc", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parseProfileInt(QString::fromLatin1(c.text)), c.value) << c.text;
}

TEST(IniFile, MatchesNamesWithoutCaseAndKeepsUnknownEntriesInOrder) {
    QTemporaryDir dir;
    const QString path = QDir(dir.path()).filePath(u"settings.ini"_s);
    // The text mixes LF and CRLF endings, a blank line, a section header with no closing bracket
    // and a line with no equals sign.
    writeBytes(path, "; written by hand\n[Other]\nkeep = me \n[tabConnection]\nEPORT= 9000\r\n\n[Broken\nnoequals\n");

    IniFile ini = IniFile::load(path);
    EXPECT_EQ(ini.value(u"TABCONNECTION"_s, u"ePort"_s), u"9000"_s);
    EXPECT_EQ(ini.value(u"other"_s, u"keep"_s), u"me"_s);
    EXPECT_FALSE(ini.value(u"tabConnection"_s, u"missing"_s));

    ini.setValue(u"tabConnection"_s, u"ePort"_s, u"8000"_s);
    ini.setValue(u"tabSound"_s, u"cbBitrate"_s, u"1"_s);
    ASSERT_TRUE(ini.save(path));
    // Save drops the leading comment, the blank line and both malformed lines, and trims values.
    // The key keeps its stored spelling EPORT while taking the new value. The new section comes
    // last, and every line ends in CRLF.
    EXPECT_EQ(readBytes(path), "[Other]\r\nkeep=me\r\n[tabConnection]\r\nEPORT=8000\r\n[tabSound]\r\ncbBitrate=1\r\n");
}

TEST(IniFile, MissingFileReadsAsEmpty) {
    // A path that cannot exist loads as an empty file instead of failing, so any lookup finds
    // nothing.
    EXPECT_FALSE(IniFile::load(u"/nonexistent/settings.ini"_s).value(u"a"_s, u"b"_s));
}

}  // namespace
