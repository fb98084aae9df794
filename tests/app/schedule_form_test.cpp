/*
 * Drives the schedule window the way an operator would: finds buttons and fields by object name,
 * clicks them, and reads the schedule file back after each step to see what the dialog stored. The
 * fixture builds a Schedule over Schedule.ini and a ScheduleForm over that schedule, with a
 * scripted prompt and a preset source that returns two names. Each click that opens an entry
 * editor is followed by a fresh lookup of the dialog. The single test runs as one sequence, add,
 * add, toggle, edit, delete, each step relying on the rows the earlier ones left.
 */
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QTableView>
#include <QTimeEdit>

#include <gtest/gtest.h>

#include "station/schedule.h"
#include "station/schedule_file.h"
#include "station/ui/schedule_entry_dialog.h"
#include "station/ui/schedule_form.h"
#include "tests/support/library_fixture.h"
#include "tests/support/scripted_prompt.h"

using namespace Qt::StringLiterals;

namespace {

class ScheduleFormTest : public LibraryFixture {
protected:
    template <typename W = QWidget>
    W* child(QWidget* parent, const char* name) {
        W* widget = parent->findChild<W*>(QString::fromLatin1(name));
        EXPECT_TRUE(widget) << name;
        return widget;
    }
    void click(const char* name) { child<QPushButton>(&form, name)->click(); }
    // The editor open now; one closed before is gone once its deletion ran.
    ScheduleEntryDialog* editor() {
        // Deferred deletes are delivered first, so an editor already scheduled for deletion cannot
        // be returned in place of the one just opened.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return form.findChild<ScheduleEntryDialog*>(u"ScheduleEntryDialog"_s);
    }
    // Reads the file anew on every call, so each check sees what reached the disk rather than what
    // the model holds.
    std::vector<ScheduleEntry> inFile() const { return loadScheduleFile(path(u"Schedule.ini"_s)).entries; }
    void select(int row) { child<QTableView>(&form, "lvSchedule")->setCurrentIndex(schedule.index(row, 0)); }

    ScriptedPrompt prompt;
    Schedule schedule{path(u"Schedule.ini"_s), log, [] { return QDateTime::currentDateTimeUtc(); }};
    ScheduleForm form{schedule, prompt, [] { return QStringList{u"Утро"_s, u"Рок"_s}; }};
};

TEST_F(ScheduleFormTest, TheWindowEditsWhatTheFileHolds) {
    form.show();
    click("bScheduleAdd");
    ScheduleEntryDialog* dialog = editor();
    ASSERT_TRUE(dialog);
    child<QComboBox>(dialog, "cbScheduleKind")->setCurrentIndex(3);
    child<QTimeEdit>(dialog, "teScheduleTime")->setTime(QTime(8, 30));
    // Unticking days 2, 4, 5, 6 and 7 leaves days 1 and 3, stored as bits 0 and 2: (1 << 0) | (1
    // << 2) = 5; the time 8:30 is stored as 8 * 60 + 30 = 510.
    for (int day : {2, 4, 5, 6, 7})
        child<QCheckBox>(dialog, QStringLiteral("chScheduleDay%1").arg(day).toLatin1().constData())->setChecked(false);
    // Without a source the entry is not kept.
    child<QPushButton>(dialog, "bScheduleOk")->click();
    ASSERT_EQ(prompt.shown.size(), 1);
    EXPECT_TRUE(inFile().empty());
    auto* presets = child<QMenu>(dialog, "pmSchedulePresets");
    // Emitting aboutToShow fills the menu from the form's preset list, two names here, and the
    // second action writes preset:Рок into the source field.
    Q_EMIT presets->aboutToShow();
    ASSERT_EQ(presets->actions().size(), 2);
    presets->actions()[1]->trigger();
    EXPECT_EQ(child<QLineEdit>(dialog, "eScheduleSource")->text(), u"preset:Рок"_s);
    child<QCheckBox>(dialog, "chScheduleHard")->setChecked(true);
    child<QPushButton>(dialog, "bScheduleOk")->click();
    ASSERT_EQ(inFile().size(), 1u);
    const ScheduleEntry show = inFile()[0];
    EXPECT_EQ(show.kind, ScheduleKind::AtTime);
    EXPECT_EQ(show.value, 8 * 60 + 30);
    EXPECT_EQ(show.days, (1 << 0) | (1 << 2));
    EXPECT_TRUE(show.hardStart);
    EXPECT_TRUE(show.enabled);

    click("bScheduleAdd");
    dialog = editor();
    ASSERT_TRUE(dialog);
    prompt.textAnswers = {path(u"jingles"_s)};
    child<QPushButton>(dialog, "bScheduleFolder")->click();
    child<QSpinBox>(dialog, "seScheduleValue")->setValue(3);
    child<QPushButton>(dialog, "bScheduleOk")->click();
    ASSERT_EQ(inFile().size(), 2u);
    EXPECT_EQ(inFile()[1].kind, ScheduleKind::EveryTracks);
    EXPECT_EQ(inFile()[1].value, 3);
    EXPECT_EQ(inFile()[1].source, path(u"jingles"_s));

    select(0);
    click("bScheduleToggle");
    EXPECT_FALSE(inFile()[0].enabled);
    select(1);
    click("bScheduleEdit");
    ASSERT_TRUE(editor());
    child<QSpinBox>(editor(), "seScheduleValue")->setValue(5);
    child<QPushButton>(editor(), "bScheduleOk")->click();
    EXPECT_EQ(inFile()[1].value, 5);

    // The first delete is answered no and keeps both entries; the second is answered yes, and the
    // edited entry with value 5 moves up to index 0.
    prompt.yesNoAnswers = {false, true};
    select(0);
    click("bScheduleDelete");
    EXPECT_EQ(inFile().size(), 2u);
    click("bScheduleDelete");
    ASSERT_EQ(inFile().size(), 1u);
    EXPECT_EQ(inFile()[0].value, 5);
    EXPECT_EQ(schedule.rowCount(), 1);
}

}  // namespace
