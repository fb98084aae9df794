/*
 * Tests the read-only tag window over MP3 files built in the test folder, each with an ID3v2.3 tag
 * and mostly a front-cover picture. fill loads one file into the window's fields, cover label and
 * summary tree and returns whether it could; ShowTagWindow also shows the window, but first asks
 * about a file that is gone and may remove its row. The summary tree is read back as name=value
 * rows across its groups, and the genre boxes list the genre-list option's lines, which each test
 * sets before fill.
 */
#include "library/ui/id3_tags_form.h"

#include <QBuffer>
#include <QClipboard>
#include <QComboBox>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>
#include <QWheelEvent>

#include <gtest/gtest.h>
#include <taglib/attachedpictureframe.h>
#include <taglib/id3v2tag.h>

#include "services/options.h"
#include "tests/support/library_fixture.h"
#include "tests/support/mp3_fixture.h"
#include "tests/support/readable.h"
#include "tests/support/scripted_prompt.h"

using namespace Qt::StringLiterals;

namespace {

QByteArray picture(const char* format) {
    // A 600 by 300 picture, so a correctly scaled cover keeps a width of exactly twice its height.
    QImage image(600, 300, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return data;
}

class ID3TagsFormTest : public LibraryFixture {
protected:
    QString withCover(const QString& name, const QByteArray& cover) {
        QString file = path(name);
        makeMp3(file);
        // Stores a title, a genre, two lyricist values and the given bytes as the front cover; the
        // bytes go in as given, whether or not they decode.
        writeId3v2(file, 3, [&](TagLib::ID3v2::Tag* t) {
            setFrame(t, "TIT2", {u"Кукушка"_s});
            setFrame(t, "TCON", {u"Rock"_s});
            setFrame(t, "TEXT", {u"Цой"_s, u"Кино"_s});
            auto* frame = new TagLib::ID3v2::AttachedPictureFrame;
            frame->setType(TagLib::ID3v2::AttachedPictureFrame::FrontCover);
            frame->setPicture(TagLib::ByteVector(cover.constData(), static_cast<unsigned>(cover.size())));
            t->addFrame(frame);
        });
        return file;
    }
    template <typename W>
    W* control(const char* name) {
        // A missing control records a failure that names it and returns null.
        auto* w = form.findChild<W*>(QString::fromLatin1(name));
        EXPECT_TRUE(w) << name;
        return w;
    }
    QStringList summary() {
        // Flattens every group's rows into one list of name=value strings, so an index counts
        // across groups.
        QStringList rows;
        auto* list = control<QTreeWidget>("lvsummaryInfo");
        for (int g = 0; g < list->topLevelItemCount(); ++g)
            for (int r = 0; r < list->topLevelItem(g)->childCount(); ++r)
                rows << list->topLevelItem(g)->child(r)->text(0) + u'=' + list->topLevelItem(g)->child(r)->text(1);
        return rows;
    }

    Options options;
    ScriptedPrompt prompt;
    // Built last, after the options and prompt it is handed.
    ID3TagsForm form{table, prompt, options};
};

TEST_F(ID3TagsFormTest, TheWindowShowsTheTagsAndTheCover) {
    options.setLines(Opt::mGenreList, {u"Pop"_s, u"Rock"_s});
    for (const char* format : {"PNG", "JPG"}) {
        const QString file = withCover(u"cover."_s + QString::fromLatin1(format), picture(format));
        // The files are named after the image format rather than .mp3, and fill must still succeed
        // on both.
        ASSERT_TRUE(form.fill(file));
        EXPECT_EQ(control<QLineEdit>("eFileName")->text(), file);
        const QPixmap cover = control<QLabel>("iCover")->pixmap();
        ASSERT_FALSE(cover.isNull()) << format;
        EXPECT_LE(cover.width(), control<QLabel>("iCover")->width()) << "scaled to fit";
        EXPECT_EQ(cover.width(), 2 * cover.height()) << "proportionally";
    }
    EXPECT_EQ(control<QLineEdit>("e2Title")->text(), u"Кукушка"_s);
    EXPECT_EQ(control<QPlainTextEdit>("m2Comment")->toPlainText(), u"Цой\nКино\n"_s) << "the lyricist, a line each";
    auto* genre = control<QComboBox>("cb2Genre");
    EXPECT_EQ(genre->currentText(), u"Rock"_s);
    ASSERT_EQ(genre->count(), 2) << "the genre list option's lines";
    EXPECT_EQ(control<QComboBox>("cb1Genre")->itemText(0), u"Pop"_s);
    const QStringList rows = summary();
    // Nine summary rows in all; only the title, format and audio quality rows are checked by
    // position.
    ASSERT_EQ(rows.size(), 9);
    EXPECT_EQ(rows[0], u"Название=Кукушка"_s);
    EXPECT_EQ(rows[5], u"Формат=MP3 (MPEG Layer 3)"_s);
    EXPECT_EQ(rows[7], u"Качество=44100 Hz, 128 kbps, Joint Stereo"_s);
}

// The window only shows: no field takes typing, and the genre boxes keep their text whatever key or wheel.
TEST_F(ID3TagsFormTest, NothingInTheWindowTakesTyping) {
    options.setLines(Opt::mGenreList, {u"Pop"_s, u"Rock"_s});
    const QString file = withCover(u"a.mp3"_s, picture("PNG"));
    ASSERT_TRUE(form.fill(file));
    form.show();
    const QList<QLineEdit*> fields = form.findChildren<QLineEdit*>();
    // Twenty-one line edits in all, so a new field changes this count and must be read-only as
    // well.
    EXPECT_EQ(fields.size(), 21);
    for (const QLineEdit* field : fields)
        EXPECT_TRUE(field->isReadOnly()) << field->objectName().toStdString();
    for (const QPlainTextEdit* memo : form.findChildren<QPlainTextEdit*>())
        EXPECT_TRUE(memo->isReadOnly()) << memo->objectName().toStdString();
    auto* genre = control<QComboBox>("cb2Genre");
    genre->setFocus();
    // Arrow, page and letter keys, then a wheel step and the popup, none of which may change the
    // chosen genre or empty the list.
    for (const Qt::Key key : {Qt::Key_Down, Qt::Key_Up, Qt::Key_PageDown, Qt::Key_X})
        QTest::keyClick(genre, key);
    QWheelEvent wheel(QPointF(5, 5), genre->mapToGlobal(QPointF(5, 5)), {}, QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(genre, &wheel);
    genre->showPopup();
    EXPECT_EQ(genre->currentText(), u"Rock"_s);
    EXPECT_EQ(genre->count(), 2) << "the genre list is still there";
}

// Most files name the artist in the lead performer frame alone; the summary shows it there too.
TEST_F(ID3TagsFormTest, TheSummaryArtistFallsBackToTheLeadPerformer) {
    const QString file = path(u"a.mp3"_s);
    makeMp3(file);
    // The v2 tag sets only TPE1 while an ID3v1 tag names another artist, so the summary's artist
    // row must come from the v2 lead performer.
    writeId3v2(file, 3, [](TagLib::ID3v2::Tag* t) { setFrame(t, "TPE1", {u"Кино"_s}); });
    appendId3v1(file, "Title", "v1 artist");
    ASSERT_TRUE(form.fill(file));
    EXPECT_EQ(summary()[1], u"Исполнитель=Кино"_s);
    EXPECT_EQ(control<QLineEdit>("e2Artist")->text(), u""_s) << "the band frame's own box stays as it is";
}

TEST_F(ID3TagsFormTest, PropertyNamesAndCaptionsShowWholeAtALargeFont) {
    QFont large = form.font();
    large.setPointSize(16);
    form.setFont(large);
    ASSERT_TRUE(form.fill(withCover(u"large.mp3"_s, picture("PNG"))));
    form.show();
    QCoreApplication::processEvents();
    auto* list = control<QTreeWidget>("lvsummaryInfo");
    // Joined names of clipped texts are compared with an empty string, so any clipped ones are
    // printed on failure.
    EXPECT_EQ(clippedTreeItems(list).join(u", "_s).toStdString(), "");
    EXPECT_EQ(clippedHeaderSections(&form).join(u", "_s).toStdString(), "");
    form.hide();
}

TEST_F(ID3TagsFormTest, APictureThatDoesNotDecodeShowsNothing) {
    ASSERT_TRUE(form.fill(withCover(u"good.mp3"_s, picture("PNG"))));
    // Starts like a PNG file but does not decode as a picture.
    ASSERT_TRUE(form.fill(withCover(u"bad.mp3"_s, QByteArray("\x89PNG not really a picture"))));
    EXPECT_TRUE(control<QLabel>("iCover")->pixmap().isNull()) << "the last file's cover is cleared";
    EXPECT_EQ(control<QLineEdit>("e2Title")->text(), u"Кукушка"_s);
}

TEST_F(ID3TagsFormTest, AMissingFileAsksTheQuestionInsteadOfShowingTheWindow) {
    const QString file = path(u"gone.mp3"_s);
    TrackRecord r;
    r.File = file;
    const qint64 id = table.appendRecord(r).value_or(0);
    table.refresh();
    // The first answer refuses removal when fill asks, and the second accepts it when
    // ShowTagWindow asks the same question.
    prompt.yesNoAnswers = {false, true};
    EXPECT_FALSE(form.fill(file));
    EXPECT_TRUE(table.record(id));
    // For a missing file the window is not shown, and the row goes once the answer is yes.
    form.ShowTagWindow(file);
    EXPECT_FALSE(form.isVisible());
    EXPECT_FALSE(table.record(id));
    EXPECT_EQ(prompt.shown,
              QStringList(2, u"Предупреждение|Файл \""_s + file + u"\" не найден. Удалить его из базы данных?"_s));
}

TEST_F(ID3TagsFormTest, CopyTakesTheSelectedValueAndThePageStaysAsLeft) {
    // An empty cover array.
    const QString file = withCover(u"a.mp3"_s, {});
    ASSERT_TRUE(form.fill(file));
    QGuiApplication::clipboard()->setText(u"before"_s);
    auto* copy = form.findChild<QAction*>(u"N1"_s);
    ASSERT_TRUE(copy);
    copy->trigger();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), u"before"_s) << "nothing without a selected row";
    auto* list = control<QTreeWidget>("lvsummaryInfo");
    // The first row of the first group holds the title.
    list->setCurrentItem(list->topLevelItem(0)->child(0));
    copy->trigger();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), u"Кукушка"_s);

    auto* pages = control<QTabWidget>("pcMain");
    EXPECT_EQ(pages->currentWidget()->objectName(), u"tabMain"_s);
    // Index 3 is the ID3v2 page; a refill must leave the window on the page it was left on.
    pages->setCurrentIndex(3);
    // Code can set text in a read-only field; the refill replaces it and the file's tag keeps its
    // title.
    control<QLineEdit>("e2Title")->setText(u"Другое"_s);
    ASSERT_TRUE(form.fill(file));
    EXPECT_EQ(pages->currentWidget()->objectName(), u"tabID3v2"_s);
    EXPECT_EQ(control<QLineEdit>("e2Title")->text(), u"Кукушка"_s) << "what was typed went nowhere";
    EXPECT_EQ(frameValues(file, "TIT2"), QStringList{u"Кукушка"_s});
}

}  // namespace
