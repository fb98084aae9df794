// Readable on any theme and at any font: captions whole, marks visible, lists legible, with the skin and without.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <iostream>

#include "app/application.h"
#include "app/main_form.h"
#include "app/skin.h"
#include "services/ui/font_fit.h"
#include "services/ui/logs_form.h"
#include "services/ui/settings_form.h"
#include "tests/support/files.h"
#include "tests/support/readable.h"
#include "tests/support/scripted_prompt.h"

using namespace Qt::StringLiterals;

namespace {

class ReadabilityTest : public ::testing::Test {
protected:
    ReadabilityTest() {
        // MARVOLIN_KEEP_SHOTS keeps the screenshots for a look by eye.
        if (qEnvironmentVariableIsSet("MARVOLIN_KEEP_SHOTS")) {
            // Turning off auto-removal leaves the folder and its screenshots on disk after the
            // test, and the printed path is how to find them.
            dir.setAutoRemove(false);
            std::cout << "screenshots in " << dir.path().toStdString() << '\n';
        }
    }
    // Skin, font and palette are process-wide, so a test that changes them would otherwise hand
    // them to every later test in the same run; the stored defaults are put back here.
    ~ReadabilityTest() override {
        setSkin(false);
        QApplication::setFont(defaultFont);
        QApplication::setPalette(defaultPalette);
    }

    std::unique_ptr<Application> start(bool skin) {
        // Written before the Application is built so it is read at construction: the update check
        // is off and the skin flag is 1 or 0, for example chUseSkin=1 when skin is true.
        writeBytes(QDir(dir.path()).filePath(u"settings.ini"_s),
                   "[sGroupBox3]\nchCheckUpdates=0\n[tabView]\nchUseSkin=" + QByteArray::number(skin) + "\n");
        return std::make_unique<Application>(dir.path() + u'/', prompt);
    }
    // Lets the windows take a font or style change in, then shows `window` at the size it is tried at.
    static void showAt(QWidget& window, QSize size = {1024, 700}) {
        // showNormal comes first so a maximized or minimized window is restored before resizing;
        // otherwise the size asked for might not be the one the checks see.
        window.showNormal();
        window.resize(size);
        QApplication::processEvents();
    }

    const QFont defaultFont = QApplication::font();
    const QPalette defaultPalette = QApplication::palette();
    QTemporaryDir dir;
    ScriptedPrompt prompt;
};

QFont large() {
    QFont font = QApplication::font();
    font.setPointSize(16);
    return font;
}

TEST_F(ReadabilityTest, AtALargeFontEveryCaptionAndSettingsNodeShowsWhole) {
    for (const bool skin : {true, false}) {
        SCOPED_TRACE(skin ? "skin" : "no skin");
        // Set before start so every window the Application builds is created at the large font.
        QApplication::setFont(large());
        auto app = start(skin);
        MainForm& window = app->mainWindow();
        // The main window keeps its own small font unless the operator's font reaches it.
        for (const QFont& font : {window.font(), large()}) {
            window.setFont(font);
            showAt(window);
            saveShot(&window, dir.path(), u"main-%1-%2pt"_s.arg(skin).arg(font.pointSize()));
            // Joining the clipped section names and expecting an empty string makes a failure
            // print which captions are cut, not just that some are.
            EXPECT_EQ(clippedHeaderSections(&window).join(u", "_s).toStdString(), "");
        }

        SettingsForm& settings = app->settingsWindow();
        showAt(settings);
        saveShot(&settings, dir.path(), u"settings-%1"_s.arg(skin));
        EXPECT_EQ(clippedTreeItems(settings.findChild<QTreeWidget*>(u"sTreeView1"_s)).join(u", "_s).toStdString(), "");
        settings.hide();

        LogsForm& logs = app->logsWindow();
        showAt(logs, logs.size());
        saveShot(&logs, dir.path(), u"logs-%1"_s.arg(skin));
        EXPECT_EQ(clippedHeaderSections(&logs).join(u", "_s).toStdString(), "");
        logs.hide();
    }
}

// The part of a mark that changes with its state stands out from what it replaces.
double markContrast(QAbstractButton& button) {
    // Only the area both images share is compared, pixel by pixel, and the largest contrast wins,
    // never below 1: a mark passes if any pixel that changes with the state stands out enough.
    button.setChecked(false);
    const QImage off = button.grab().toImage();
    button.setChecked(true);
    const QImage on = button.grab().toImage();
    double best = 1;
    for (int y = 0; y < std::min(on.height(), off.height()); ++y)
        for (int x = 0; x < std::min(on.width(), off.width()); ++x)
            best = std::max(best, contrast(on.pixelColor(x, y), off.pixelColor(x, y)));
    return best;
}

// A light and a dark desktop theme.
QPalette theme(bool dark) {
    // Each palette is built from a button colour and a window colour, from which QPalette derives
    // the rest: two dark greys for the dark theme, light grey and white for the light one.
    return dark ? QPalette(QColor(0x35, 0x35, 0x35), QColor(0x2b, 0x2b, 0x2b)) : QPalette(Qt::lightGray, Qt::white);
}

TEST_F(ReadabilityTest, CheckedMarksAndDropDownListsReadOnEveryTheme) {
    for (const bool dark : {false, true}) {
        for (const bool skin : {true, false}) {
            SCOPED_TRACE(std::string(dark ? "dark" : "light") + (skin ? " theme, skin" : " theme, no skin"));
            // The desktop palette is installed before the skin is switched, so the skin is applied
            // over the theme under test.
            QApplication::setPalette(theme(dark));
            setSkin(skin);
            QWidget page;
            auto* radio = new QRadioButton(u"Из списка:"_s, &page);
            auto* check = new QCheckBox(u"Использовать скин"_s, &page);
            check->move(0, 40);
            auto* list = new QComboBox(&page);
            list->addItems({u"192.0.2.7"_s, u"127.0.0.1"_s});
            list->move(0, 80);
            page.show();
            QApplication::processEvents();

            // WCAG asks 3:1 of marks and 4.5:1 of text.
            EXPECT_GE(markContrast(*radio), 3.0) << "a checked radio button looks checked";
            EXPECT_GE(markContrast(*check), 3.0) << "a ticked check box looks ticked";
            // Polishing applies the style and style sheet now, so the palettes read next are the
            // ones the widgets draw with; the popup view is never opened here, so it is polished
            // on its own.
            list->ensurePolished();
            const QPalette closed = list->palette();
            EXPECT_GE(contrast(closed.color(QPalette::ButtonText), closed.color(QPalette::Button)), 4.5);
            EXPECT_GE(contrast(closed.color(QPalette::Text), closed.color(QPalette::Base)), 4.5);
            list->view()->ensurePolished();
            const QPalette open = list->view()->palette();
            EXPECT_GE(contrast(open.color(QPalette::Text), open.color(QPalette::Base)), 4.5) << "the open list";
            if (skin) {
                // Without the skin the chosen item is the theme's own business.
                EXPECT_GE(contrast(open.color(QPalette::HighlightedText), open.color(QPalette::Highlight)), 4.5);
            }
            saveShot(&page, dir.path(), u"marks-%1-%2"_s.arg(dark).arg(skin));
        }
    }
}

// Columns follow the font and the style, but never take back the width the operator gave one.
TEST_F(ReadabilityTest, ColumnsGrowWithTheFontAndKeepWhatTheOperatorWidened) {
    QStandardItemModel model(1, 2);
    model.setHorizontalHeaderLabels({u"Продолжительность"_s, u"Год"_s});
    QTableView view;
    view.setModel(&model);
    fitColumns(view.horizontalHeader(), {20, 20});
    showAt(view, {400, 200});
    const int captionFits = view.horizontalHeader()->sectionSize(0);
    // After showing, the first column must be at least as wide as its header's size hint, whatever
    // fitColumns was given.
    EXPECT_GE(captionFits, view.horizontalHeader()->sectionSizeHint(0));

    view.horizontalHeader()->resizeSection(1, 250);  // the operator's drag
    // Switching the skin on and off, with the events delivered each time, sends the style changes
    // that must leave the dragged column at 250.
    setSkin(true);
    QApplication::processEvents();
    setSkin(false);
    QApplication::processEvents();
    EXPECT_EQ(view.horizontalHeader()->sectionSize(1), 250);

    // The larger font is set on the view only; once its events run, column 0 must be wider than
    // the width measured at the old font.
    view.setFont(large());
    QApplication::processEvents();
    EXPECT_GT(view.horizontalHeader()->sectionSize(0), captionFits) << "a larger font widens the caption's column";
}

TEST_F(ReadabilityTest, SwitchingTheSkinOffGivesTheDesktopItsPaletteBack) {
    const QPalette desktop = theme(true);
    QApplication::setPalette(desktop);
    setSkin(true);
    EXPECT_NE(QApplication::palette().color(QPalette::Base), desktop.color(QPalette::Base));
    EXPECT_FALSE(qApp->styleSheet().isEmpty());
    setSkin(true);  // twice on is once on
    // Windows that lived under the skin, shown and hidden, take the desktop's colours too.
    QWidget window;
    auto* label = new QLabel(u"Громкость"_s, &window);
    auto* field = new QLineEdit(&window);
    auto* button = new QPushButton(u"OK"_s, &window);
    window.show();
    QApplication::processEvents();
    window.hide();
    // The second setSkin(true) above must not take the skin's palette as the one to restore, or
    // the equality checks below fail.
    setSkin(false);
    EXPECT_EQ(QApplication::palette().color(QPalette::Base), desktop.color(QPalette::Base));
    EXPECT_EQ(QApplication::palette().color(QPalette::Text), desktop.color(QPalette::Text));
    EXPECT_TRUE(qApp->styleSheet().isEmpty());
    EXPECT_EQ(label->palette().color(QPalette::WindowText), desktop.color(QPalette::WindowText));
    EXPECT_EQ(field->palette().color(QPalette::Base), desktop.color(QPalette::Base));
    EXPECT_EQ(button->palette().color(QPalette::Button), desktop.color(QPalette::Button));
}

}  // namespace
