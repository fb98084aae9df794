/*
 * Tests the filter dialog alone, over a library of three tracks with distinct artists and years.
 * Each click on a condition button steps it to its next condition, and applying the dialog both
 * filters the table and saves the dialog's state and expression as the preset named Last. Presets
 * are kept as files in a preset folder that does not exist when a test starts. Typing a preset's
 * name does not apply it; only an activation of the preset box does.
 */
#include "library/ui/filter_form.h"

#include <QApplication>
#include <QComboBox>
#include <QFocusEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QToolButton>

#include <gtest/gtest.h>

#include "tests/support/library_fixture.h"
#include "tests/support/scripted_prompt.h"

using namespace Qt::StringLiterals;

namespace {

class FilterFormTest : public LibraryFixture {
protected:
    FilterFormTest() {
        // Years 1988, 1992 and 2010 let a range between 1990 and 2000 match exactly one track.
        for (const auto& [artist, year] : {std::pair{"Кино", 1988}, {"ДДТ", 1992}, {"Ёлка", 2010}}) {
            TrackRecord t;
            t.File = u"/m/"_s + QString::fromUtf8(artist);
            t.Artist = QString::fromUtf8(artist);
            t.Year = year;
            table.appendRecord(t);
        }
        table.refresh();
    }
    template <class W>
    W* child(const char* name) {
        return form.findChild<W*>(QString::fromLatin1(name));
    }

    // A fresh program folder: the preset folder does not exist yet.
    FilterPresets presets{path(u"FilterPresets"_s), log};
    ScriptedPrompt prompt;
    // Built after the presets and prompt it is handed, and destroyed before them.
    FilterForm form{presets, table, prompt};
};

TEST_F(FilterFormTest, ConditionsFilterTheLibraryAndBecomeTheLastPreset) {
    auto* year = child<QToolButton>("sbFYear");
    year->click();  // "="
    year->click();  // "<>"
    year->click();  // ">"
    EXPECT_EQ(year->text(), u">"_s);
    // A ">" condition enables the second year condition that closes a range; the reset below
    // disables it again.
    EXPECT_TRUE(child<QToolButton>("sbFYear2")->isEnabled());
    child<QSpinBox>("eFilterYear1")->setValue(1990);
    child<QToolButton>("sbFYear2")->click();  // "<"
    child<QSpinBox>("eFilterYear2")->setValue(2000);

    child<QPushButton>("bFilterApply")->click();
    EXPECT_TRUE(prompt.shown.isEmpty()) << prompt.shown.join(u'\n').toStdString();
    EXPECT_TRUE(table.filtered());
    ASSERT_EQ(table.recordCount(), 1);
    EXPECT_EQ(table.record(table.idAt(0))->Artist, u"ДДТ"_s);
    const auto last = presets.LoadFilterPreset(u"Last"_s);
    ASSERT_TRUE(last);
    // The two year conditions are joined with AND, and the saved text starts with a space.
    EXPECT_EQ(last->expression, u" _Year>1990 AND _Year<2000"_s);

    // "Сбросить" clears every condition; a kept state fills the dialog back exactly.
    child<QPushButton>("bFilterReset")->click();
    EXPECT_EQ(filterExpression(form.state()), QString());
    EXPECT_FALSE(child<QToolButton>("sbFYear2")->isEnabled());
    // A preset holds the dialog state as well as the expression, and restoring that state must
    // rebuild the same expression.
    form.setState(*last->state);
    EXPECT_EQ(filterExpression(form.state()), last->expression);
    EXPECT_TRUE(child<QToolButton>("sbFYear2")->isEnabled());
}

TEST_F(FilterFormTest, APresetIsSavedUnderAUsableNameOnly) {
    child<QToolButton>("sbFArtist")->click();
    child<QLineEdit>("eFilterArtist")->setText(u"Кино"_s);
    auto* box = child<QComboBox>("cbPresets");
    // A name with a parent-folder part is refused with one message, and no preset is written.
    box->setEditText(u"../Кино"_s);
    child<QToolButton>("sSpeedButton1")->click();
    EXPECT_EQ(prompt.shown, QStringList{u"Marvolin|Набор условий нельзя сохранить под именем \"../Кино\"."_s});
    EXPECT_TRUE(presets.names().isEmpty());

    box->setEditText(u"Кино"_s);
    child<QToolButton>("sSpeedButton1")->click();
    EXPECT_EQ(presets.names(), QStringList{u"Кино"_s});
    // An "=" artist condition is saved as a quoted comparison with no leading space.
    EXPECT_EQ(presets.LoadFilterPreset(u"Кино"_s)->expression, u"Artist='Кино'"_s);
}

TEST_F(FilterFormTest, OnlyAChoiceFromThePresetBoxAppliesAPreset) {
    child<QToolButton>("sbFArtist")->click();
    child<QLineEdit>("eFilterArtist")->setText(u"Кино"_s);
    auto* box = child<QComboBox>("cbPresets");
    box->setEditText(u"Кино"_s);
    child<QToolButton>("sSpeedButton1")->click();
    // Empties the dialog and turns the filter off, so only the preset box can bring the condition
    // back.
    form.ClearFilterForm();
    table.setFiltered(false);

    // The name typed again, then the focus goes elsewhere: nothing is applied.
    box->setCurrentIndex(0);
    box->lineEdit()->setText(u"Кино"_s);
    QFocusEvent leave(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(box->lineEdit(), &leave);
    EXPECT_FALSE(table.filtered());
    EXPECT_TRUE(child<QLineEdit>("eFilterArtist")->text().isEmpty());

    box->setCurrentIndex(box->findText(u"Кино"_s));
    // Emits activated directly, the signal the box sends on a choice from its list; setting the
    // index alone applied nothing above.
    Q_EMIT box->activated(box->currentIndex());
    EXPECT_TRUE(table.filtered());
    EXPECT_EQ(table.recordCount(), 1);
    EXPECT_EQ(child<QLineEdit>("eFilterArtist")->text(), u"Кино"_s);

    // Its file gone behind the program's back, the preset gives the empty expression: every row, no complaint,
    // the dialog as it was.
    QFile::remove(path(u"FilterPresets/Кино.txt"_s));
    Q_EMIT box->activated(box->currentIndex());
    EXPECT_TRUE(prompt.shown.isEmpty()) << prompt.shown.join(u'\n').toStdString();
    EXPECT_EQ(table.recordCount(), 3);
    EXPECT_EQ(child<QLineEdit>("eFilterArtist")->text(), u"Кино"_s);
}

}  // namespace
