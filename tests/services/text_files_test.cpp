/*
 * Tests the text file helpers: splitting text at CRLF, LF or CR; writing lines in four encodings
 * and recognising each encoding again on reading; appending CRLF lines; and replacing a file
 * atomically. The last test runs the atomic write in a forked child under a file size limit, to
 * check that a failed write leaves the old file and no temporary behind.
 */
#include "services/text_files.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/support/files.h"

using namespace Qt::StringLiterals;

namespace {

TEST(TextFiles, SplitsAtEveryKindOfLineEnd) {
    // An empty string yields no lines and a final line end adds no empty line, while an empty line
    // between two line ends is kept.
    const struct {
        QString text;
        QStringList lines;
    } cases[] = {
        {u""_s, {}},
        {u"a"_s, {u"a"_s}},
        {u"a\r\nb\r\n"_s, {u"a"_s, u"b"_s}},
        {u"a\nb"_s, {u"a"_s, u"b"_s}},
        {u"a\rb\r"_s, {u"a"_s, u"b"_s}},
        {u"a\r\n\r\nb"_s, {u"a"_s, u""_s, u"b"_s}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(splitTextLines(c.text), c.lines) << c.text.toStdString();
}

TEST(TextFiles, EveryEncodingRoundTripsWithItsByteOrderMark) {
    QTemporaryDir dir;
    const QString path = QDir(dir.path()).filePath(u"memo.txt"_s);
    const QStringList lines{u"Кино"_s, u"ДДТ — Осень"_s, u""_s, u"Rock & Roll"_s};
    // Each case gives the bytes the file must start with. This shows whether a byte order mark is
    // written (none for plain Utf8) and the byte order of the first letter.
    const struct {
        TextEncoding encoding;
        QByteArray start;
    } cases[] = {
        {TextEncoding::Utf8, QByteArray("\xD0\x9A", 2)},
        {TextEncoding::Utf8Bom, QByteArray("\xEF\xBB\xBF\xD0\x9A", 5)},
        {TextEncoding::Utf16LeBom, QByteArray("\xFF\xFE\x1A\x04", 4)},
        {TextEncoding::Utf16BeBom, QByteArray("\xFE\xFF\x04\x1A", 4)},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(writeTextFile(path, {lines, c.encoding}));
        EXPECT_TRUE(readBytes(path).startsWith(c.start)) << static_cast<int>(c.encoding);
        const auto read = readTextFile(path);
        ASSERT_TRUE(read);
        EXPECT_EQ(read->lines, lines);
        EXPECT_EQ(read->encoding, c.encoding);
    }
    // A missing file reads as an empty optional.
    EXPECT_FALSE(readTextFile(QDir(dir.path()).filePath(u"missing.txt"_s)));
}

TEST(TextFiles, AppendCreatesTheFileAndWritesCrLfLines) {
    QTemporaryDir dir;
    const QString path = QDir(dir.path()).filePath(u"TranslationList.txt"_s);
    AppendLineToFile(u"один"_s, path);
    AppendLineToFile(u"два"_s, path);
    EXPECT_EQ(readUtf8(path), u"один\r\nдва\r\n"_s);
    // The folder does not exist, so the append fails without an error or an exception.
    AppendLineToFile(u"nowhere"_s, QDir(dir.path()).filePath(u"missing/folder.txt"_s));  // silently lost
}

TEST(TextFiles, AtomicWriteLeavesNoTemporaryFilesBehind) {
    QTemporaryDir dir;
    const QString path = QDir(dir.path()).filePath(u"settings.ini"_s);
    writeBytes(path, "old");
    ASSERT_TRUE(writeFileAtomically(path, "new"));
    EXPECT_EQ(readBytes(path), "new");
    // Only settings.ini remains, so the temporary file used for the replacement is gone.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{u"settings.ini"_s});
    EXPECT_FALSE(writeFileAtomically(QDir(dir.path()).filePath(u"missing/settings.ini"_s), "x"));
}

// A full disk, stood in for by a file-size limit in a child process: the save fails with a reason and the old
// file stays whole, whether the bytes would have sat in a write buffer or not.
TEST(TextFiles, AtomicWriteThatRunsOutOfSpaceKeepsTheOldFile) {
    QTemporaryDir dir;
    const QString path = QDir(dir.path()).filePath(u"settings.ini"_s);
    constexpr rlim_t kLimit = 1024;
    // Both sizes, 4000 and 200000, exceed the 1024-byte limit.
    for (const qsizetype size : {qsizetype{4000}, qsizetype{200'000}}) {
        writeBytes(path, "old");
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // With SIGXFSZ ignored, a write past the limit fails with an error instead of killing
            // the child.
            signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{kLimit, kLimit};
            setrlimit(RLIMIT_FSIZE, &limit);
            QString error;
            const bool written = writeFileAtomically(path, QByteArray(size, 'x'), &error);
            // The exit code is 0 only when the write failed and gave a reason. It is 1 if the
            // write succeeded, and 2 if it failed without a reason. _exit leaves the child without
            // running exit handlers or flushing inherited buffers.
            _exit(written ? 1 : error.isEmpty() ? 2 : 0);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << size << " status " << status;
        // The parent confirms the old content and the absence of leftover files.
        EXPECT_EQ(readBytes(path), "old") << size;
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{u"settings.ini"_s}) << size;
    }
}

}  // namespace
