/*
 * Exercises three parts of library filtering: the text grammar that parseFilterExpression turns
 * into FilterCondition values, LibrarySearch driving a five-row library table through quick
 * search, presets and header sorting, and FilterPresets turning the filter dialog's state into an
 * expression and a file on disk and back. The search tests share a fixture whose rows vary letter
 * case, е against ё, and literal % and _ characters. Preset tests each use a fresh temporary
 * directory, so saved files never leak between tests.
 */
#include "library/filter_expression.h"
#include "library/filter_presets.h"
#include "library/library_search.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "services/event_log.h"
#include "services/text_files.h"
#include "tests/support/files.h"
#include "tests/support/library_fixture.h"

using namespace Qt::StringLiterals;

namespace {

TEST(FilterExpression, EveryFormOfTheGrammar) {
    using Op = FilterCondition::Op;
    using F = LibraryField;
    // A nullopt condition means the text must be rejected. The empty text parses to an empty
    // allOf, which leaves every row in.
    const struct {
        QString text;
        std::optional<FilterCondition> condition;
    } cases[] = {
        {u""_s, FilterCondition::allOf({})},
        {u"Artist='Кино'"_s, FilterCondition::compare(F::Artist, Op::Equal, u"Кино"_s)},
        {u" Genre<>'Rock'"_s, FilterCondition::compare(F::Genre, Op::NotEqual, u"Rock"_s)},
        {u" _Year>=1990 AND _Year<2000"_s,
         FilterCondition::allOf({FilterCondition::compare(F::Year, Op::GreaterOrEqual, 1990),
                                 FilterCondition::compare(F::Year, Op::Less, 2000)})},
        {u" Bitrate=128 AND RCount<=3"_s,
         FilterCondition::allOf({FilterCondition::compare(F::Bitrate, Op::Equal, 128),
                                 FilterCondition::compare(F::RCount, Op::LessOrEqual, 3)})},
        {u"Title LIKE '%O'Brien%'"_s, FilterCondition::compare(F::Title, Op::Contains, u"O'Brien"_s)},
        {u"Artist='It's' AND Title LIKE '%50%_off%'"_s,
         FilterCondition::allOf({FilterCondition::compare(F::Artist, Op::Equal, u"It's"_s),
                                 FilterCondition::compare(F::Title, Op::Contains, u"50%_off"_s)})},
        {u"Artist='x'); DROP TABLE Files; --'"_s,
         FilterCondition::compare(F::Artist, Op::Equal, u"x'); DROP TABLE Files; --"_s)},
        {u"Bitrate>128"_s, std::nullopt},  // a bit rate is only equal or not
        {u"Bitrate 128"_s, std::nullopt},  // no operator
        {u"_Year>="_s, std::nullopt},      // no year
        {u"Artist>'a'"_s, std::nullopt},   // texts are only equal or not
        {u"Genre LIKE '%a%'"_s, std::nullopt},
        {u"Artist='a' AND "_s, std::nullopt},
        {u"File='x'"_s, std::nullopt},
        {u"Artist='unclosed"_s, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parseFilterExpression(c.text), c.condition) << c.text.toStdString();
}

// Five rows chosen to trip the search. Two artists differ only in letter case, one begins with Ё,
// one carries a quote and a title with % and _, and one is lower-case Latin.
class SearchTest : public LibraryFixture {
protected:
    SearchTest() {
        const struct {
            const char* artist;
            const char* title;
            int year;
        } rows[] = {{"Кино", "Звезда по имени Солнце", 1989},
                    {"КИНО", "Группа крови", 1988},
                    {"Ёлка", "Прованс", 2010},
                    {"O'Brien", "50%_off", 2001},
                    {"ddt", "Осень", 1992}};
        for (const auto& r : rows) {
            TrackRecord t;
            // The title makes each File path distinct.
            t.File = u"/m/"_s + QString::fromUtf8(r.title);
            t.Artist = QString::fromUtf8(r.artist);
            t.Title = QString::fromUtf8(r.title);
            t.Year = r.year;
            table.appendRecord(t);
        }
        table.refresh();
        // status keeps only the last text emitted. Passing &search as the context object ties the
        // connection to its lifetime.
        QObject::connect(&search, &LibrarySearch::statusText, &search, [this](const QString& s) { status = s; });
    }
    // Artists in display order: idAt maps a row position to the record id that record looks up.
    QStringList artists() {
        QStringList out;
        for (int i = 0; i < table.recordCount(); ++i)
            out << table.record(table.idAt(i))->Artist;
        return out;
    }

    // The base fixture is built before this member, so the table exists when search is given it.
    LibrarySearch search{table};
    QString status;
};

// Each typed text replaces the previous one instead of narrowing it, since the empty text brings
// back all 5 rows. "%" and "_" find no artist; as LIKE wildcards they would match all five.
TEST_F(SearchTest, TheQuickSearchIgnoresCaseInEveryAlphabetAndTakesTextLiterally) {
    const struct {
        const char* typed;
        LibraryField column;
        int found;
    } cases[] = {{"кино", LibraryField::Artist, 2},
                 {"КиНо", LibraryField::Artist, 2},
                 {"ЁЛ", LibraryField::Artist, 1},
                 {"DDT", LibraryField::Artist, 1},
                 {"o'b", LibraryField::Artist, 1},
                 {"%", LibraryField::Artist, 0},
                 {"_", LibraryField::Artist, 0},
                 {"", LibraryField::Artist, 5},
                 // е and ё find each other, in both cases.
                 {"елка", LibraryField::Artist, 1},
                 {"ЕЛКА", LibraryField::Artist, 1},
                 {"осёнь", LibraryField::Title, 1},
                 {"ОСЁНЬ", LibraryField::Title, 1}};
    for (const auto& c : cases) {
        search.setColumn(c.column);
        search.quickSearch(QString::fromUtf8(c.typed));
        EXPECT_EQ(table.recordCount(), c.found) << c.typed;
    }
    // Only "50%_off" contains "_off" when _ is taken literally. filterText still shows the text
    // unescaped inside LIKE '%…%', and the status reports the count.
    search.setColumn(LibraryField::Title);
    search.quickSearch(u"_off"_s);
    EXPECT_EQ(table.recordCount(), 1);
    EXPECT_EQ(search.filterText(), u"Title LIKE '%_off%'"_s);
    EXPECT_EQ(status, u"Файлов: 1"_s);
    ASSERT_TRUE(search.choosePreset({u"Artist='елка'"_s, std::nullopt}));
    EXPECT_EQ(table.recordCount(), 1) << "filters too";
}

TEST_F(SearchTest, APresetCombinesWithTheSearchAndStaysWhenTheBoxEmpties) {
    // Years 1988 and 1989 fall in the range, hence 2. A preset's status wording differs from the
    // quick search's.
    ASSERT_TRUE(search.choosePreset({u" _Year>=1988 AND _Year<1990"_s, std::nullopt}));
    EXPECT_EQ(status, u"Файлов подобрано: 2"_s);
    search.setColumn(LibraryField::Title);
    search.quickSearch(u"звезда"_s);
    // The quick search is appended to the preset with AND, and the preset's leading space is kept.
    EXPECT_EQ(search.filterText(), u" _Year>=1988 AND _Year<1990 AND Title LIKE '%звезда%'"_s);
    EXPECT_EQ(table.recordCount(), 1);
    search.quickSearch(QString());
    EXPECT_EQ(table.recordCount(), 2) << "the preset's rows";
    EXPECT_EQ(status, u"Файлов: 2"_s);
    // filterOff lifts both filters, so all five rows return.
    search.filterOff();
    EXPECT_EQ(table.recordCount(), 5);
    EXPECT_EQ(status, u"Файлов: 5"_s);
    // The failed choice returns false and leaves the stored preset as it was. PresetFilter still
    // returns it even after filterOff.
    EXPECT_FALSE(search.choosePreset({u"_Year>="_s, std::nullopt}));
    EXPECT_EQ(search.PresetFilter(), u" _Year>=1988 AND _Year<1990"_s) << "a malformed preset changes nothing";
}

// The first click on a column sorts ascending, the next descending, and the one after that
// ascending again. In byte order "O'Brien" would come before "ddt", since capital O sorts before
// lower-case d.
TEST_F(SearchTest, HeaderClicksSortUpDownUp) {
    search.sortBy(LibraryField::Year);
    EXPECT_EQ(table.record(table.idAt(0))->Year, 1988);
    search.sortBy(LibraryField::Year);
    EXPECT_EQ(table.record(table.idAt(0))->Year, 2010);
    search.sortBy(LibraryField::Year);
    EXPECT_EQ(table.record(table.idAt(0))->Year, 1988);
    search.sortBy(LibraryField::Artist);
    EXPECT_EQ(artists().mid(0, 2), (QStringList{u"ddt"_s, u"O'Brien"_s})) << "letter case aside, unlike byte order";
}

TEST_F(SearchTest, TheSortIsKeptAsTextAndComesBackFromIt) {
    QStringList told;
    // Every click emits the sort as text in the form "field ASC" or "field DESC".
    QObject::connect(&search, &LibrarySearch::sorted, &search, [&told](const QString& text) { told << text; });
    search.sortBy(LibraryField::Year);
    search.sortBy(LibraryField::Year);
    search.sortBy(LibraryField::Artist);
    EXPECT_EQ(told, (QStringList{u"_Year ASC"_s, u"_Year DESC"_s, u"Artist ASC"_s}));

    const struct {
        const char* text;
        // The second member is true for descending. Field names match in any case. Empty text, a
        // missing direction, an unknown field or an unknown direction leave the sort as it was.
        std::optional<LibrarySort> sort;  // after the text, from Artist ascending
    } cases[] = {{"_Year DESC", LibrarySort{LibraryField::Year, true}},
                 {"title ASC", LibrarySort{LibraryField::Title, false}},
                 {"", LibrarySort{LibraryField::Artist, false}},
                 {"Artist", LibrarySort{LibraryField::Artist, false}},
                 {"Nothing ASC", LibrarySort{LibraryField::Artist, false}},
                 {"Title UP", LibrarySort{LibraryField::Artist, false}}};
    for (const auto& c : cases) {
        // Each case starts from Artist ascending, so an ignored text shows as that sort.
        table.setSort(LibrarySort{LibraryField::Artist, false});
        search.setSortText(QString::fromUtf8(c.text));
        EXPECT_EQ(table.sort(), c.sort) << c.text;
    }
    // setSortText emitted no sorted signal in any case, so the three clicks are all there is.
    EXPECT_EQ(told.size(), 3) << "a kept sort coming back is no new choice";
}

}  // namespace

namespace {

// Two bounds on the year: Year gives the lower one and Year2 the upper.
FilterFormState yearRange() {
    FilterFormState state;
    state.at(FilterKey::Year) = {u">="_s, u"2000"_s};
    state.at(FilterKey::Year2) = {u"<"_s, u"2010"_s};
    return state;
}

TEST(FilterPresets, TheDialogStateBecomesAnExpressionTheFilterUnderstands) {
    QStringList lines;
    // Each set key is also written to lines as name=op|value, and Year2 is written as _Year2.
    EXPECT_EQ(filterExpression(yearRange(), &lines), u" _Year>=2000 AND _Year<2010"_s);
    EXPECT_EQ(lines, (QStringList{u"_Year=>=|2000"_s, u"_Year2=<|2010"_s}));

    FilterFormState state = yearRange();
    // With "=" the Year2 bound is dropped from both the expression and lines. lines comes back
    // with 3 entries, not 5 added to the earlier 2, so each call replaces it. Texts are quoted and
    // numbers are not.
    state.at(FilterKey::Year).op = u"="_s;  // an exact year takes no upper bound
    state.at(FilterKey::Artist) = {u"="_s, u"Кино"_s};
    state.at(FilterKey::Bitrate) = {u"<>"_s, u"128"_s};
    EXPECT_EQ(filterExpression(state, &lines), u"Artist='Кино' AND Bitrate<>128 AND _Year=2000"_s);
    EXPECT_EQ(lines.size(), 3);
    // Whatever the dialog builds, the parser must accept.
    for (const FilterFormState& s : {yearRange(), state})
        EXPECT_TRUE(parseFilterExpression(filterExpression(s)).has_value());
}

// Artist begins at "=" after being off, and "<>" wraps back to off. Year moves from "<" to "<=",
// and "<=" is the last step for Year2.
TEST(FilterPresets, ConditionButtonsCycleThroughTheirOperators) {
    EXPECT_EQ(nextOperator(FilterKey::Artist, u""_s), u"="_s);
    EXPECT_EQ(nextOperator(FilterKey::Artist, u"<>"_s), u""_s);
    EXPECT_EQ(nextOperator(FilterKey::Year, u"<"_s), u"<="_s);
    EXPECT_EQ(nextOperator(FilterKey::Year2, u"<="_s), u""_s);
}

// Values with CR, LF and CRLF, a quote followed by AND, control-picture characters, a backslash, a
// pipe and an equals sign. Each must survive a save and a load unchanged.
TEST(FilterPresets, EveryValueComesBackWholeAndTheFileKeepsOneEntryPerLine) {
    QTemporaryDir dir;
    EventLog log(dir.path());
    FilterPresets presets(dir.path(), log);
    using Op = FilterCondition::Op;
    const QString values[] = {u"Rock\r\nPop\r\n"_s,    u"a\rb\nc"_s,       u"a' AND Title='b"_s,
                              u"\u240D\u240A\u241B"_s, u"\u241Bx\u241B"_s, u"AC\\DC | x=y"_s};
    for (const QString& value : values) {
        FilterFormState state;
        state.at(FilterKey::Title) = {u"<>"_s, value};
        state.at(FilterKey::Genre) = {u"="_s, value};
        ASSERT_TRUE(presets.SaveFilterPreset(u"p"_s, state));
        // The file holds the expression line followed by one name=op|value line per condition, so
        // line breaks inside values must not add lines.
        EXPECT_EQ(readTextFile(QDir(dir.path()).filePath(u"p.txt"_s))->lines.size(), 3) << value.toStdString();
        const auto loaded = presets.LoadFilterPreset(u"p"_s);
        ASSERT_TRUE(loaded);
        EXPECT_EQ(loaded->state, state) << value.toStdString();
        EXPECT_EQ(loaded->expression, filterExpression(state)) << value.toStdString();
        EXPECT_EQ(loaded->condition(),
                  FilterCondition::allOf({FilterCondition::compare(LibraryField::Title, Op::NotEqual, value),
                                          FilterCondition::compare(LibraryField::Genre, Op::Equal, value)}))
            << value.toStdString();
    }
    // A file written by hand whose conditions do not give its expression filters by the expression.
    writeBytes(QDir(dir.path()).filePath(u"hand.txt"_s), u"Artist='Кино'\r\nArtist==|x\r\n"_s.toUtf8());
    // This file's expression says Кино while its condition line says x, and condition() follows
    // the expression.
    EXPECT_EQ(presets.LoadFilterPreset(u"hand"_s)->condition(),
              FilterCondition::compare(LibraryField::Artist, Op::Equal, u"Кино"_s));
}

TEST(FilterPresets, SavedPresetsLoadBackAndBadNamesAreRefused) {
    QTemporaryDir dir;
    EventLog log(dir.path());
    FilterPresets presets(dir.path(), log);
    FilterFormState state = yearRange();
    state.at(FilterKey::Genre) = {u"<>"_s, u"Поп"_s};
    ASSERT_TRUE(presets.SaveFilterPreset(u"Нулевые"_s, state));
    ASSERT_TRUE(presets.SaveFilterPreset(u"А"_s, {}));
    // Names are listed in sorted order, and a preset with a default state still saves.
    EXPECT_EQ(presets.names(), (QStringList{u"А"_s, u"Нулевые"_s}));

    const auto loaded = presets.LoadFilterPreset(u"Нулевые"_s);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->expression, filterExpression(state));
    EXPECT_EQ(loaded->state, state);

    // Empty, blank, "..", a path and a line break are refused both for saving and for loading.
    for (const QString& bad : {u""_s, u" "_s, u".."_s, u"../x"_s, u"a\nb"_s}) {
        EXPECT_FALSE(presets.SaveFilterPreset(bad, state)) << bad.toStdString();
        EXPECT_FALSE(presets.LoadFilterPreset(bad)) << bad.toStdString();
    }
    // Dots that look like extensions stay part of the name that names() lists.
    ASSERT_TRUE(presets.SaveFilterPreset(u"Хиты.txt.old"_s, {}));
    EXPECT_TRUE(presets.names().contains(u"Хиты.txt.old"_s));
    presets.DeleteFilterPreset(u"Хиты.txt.old"_s);
    presets.DeleteFilterPreset(u"А"_s);
    EXPECT_EQ(presets.names(), QStringList{u"Нулевые"_s});
    // A preset whose file has vanished: the empty expression, and the dialog left as it is.
    const auto vanished = presets.LoadFilterPreset(u"А"_s);
    // Loading a deleted preset still succeeds, but with no dialog state to restore.
    ASSERT_TRUE(vanished);
    EXPECT_TRUE(vanished->expression.isEmpty());
    EXPECT_FALSE(vanished->state);
}

}  // namespace
