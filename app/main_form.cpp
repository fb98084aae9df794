/*
 * Builds the main window. The top panel holds the menu button, the transport buttons and the
 * now-playing area. Below it, the volume panel sits beside a splitter of the library and on-air
 * panels. A three-part status bar and a one-second system timer complete the window. The panels
 * come from the caller in Areas and are reparented into the layouts here. Every close, including
 * the quit item, passes through closeEvent, which consults the optional guard before emitting
 * closed.
 */
#include "app/main_form.h"

#include <QAction>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QSplitter>
#include <QTimer>
#include <QVBoxLayout>

#include "app/app_constants.h"
#include "app/main_menu.h"
#include "app/main_window_panels.h"
#include "audio/ui/volume_panel.h"
#include "library/ui/library_panel.h"
#include "services/ui/clickable_label.h"
#include "services/ui/panel_status_bar.h"
#include "station/ui/on_air_panel.h"

using namespace Qt::StringLiterals;

MainForm::MainForm(const Areas& areas, QWidget* parent) : QMainWindow(parent), m_areas(areas) {
    setObjectName(u"MainF"_s);
    // Example: with AppBuild 345 the caption ends in "(Сборка 345)".
    setWindowTitle(QString::fromLatin1(AppName) + u' ' + QString::fromLatin1(AppVersion) + u" (Сборка "_s +
                   QString::number(AppBuild) + u')');
    QFont font = this->font();
    font.setPointSize(8);
    setFont(font);

    m_menu = buildMainMenu(this);

    auto* workArea = new QSplitter(Qt::Horizontal);
    workArea->setObjectName(u"spLibraryOnAir"_s);
    workArea->addWidget(areas.library);
    workArea->addWidget(areas.onAir);
    // When the window widens, only the library grows. 700 and 320 are the starting widths.
    workArea->setStretchFactor(0, 1);
    workArea->setStretchFactor(1, 0);
    workArea->setSizes({700, 320});

    auto* middle = new QHBoxLayout;
    middle->setContentsMargins(0, 0, 0, 0);
    middle->addWidget(areas.volume);
    middle->addWidget(workArea, 1);

    auto* central = new QWidget;
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    // The top panel needs the menu already built, because its Меню button pops it up.
    m_top = buildTopPanel(m_menu.menu);
    layout->addWidget(m_top.panel);
    layout->addLayout(middle, 1);
    setCentralWidget(central);

    // The status bar has three panels, 250, 100 and 120 wide. Panel 1 starts empty.
    m_status = new PanelStatusBar(u"sbMain"_s, {250, 100, 120});
    m_status->setPanelText(0, u"Продолжительность вещания: 0:00"_s);
    m_status->setPanelText(2, u"Слушателей: 0"_s);
    setStatusBar(m_status);

    m_timerSys = new QTimer(this);
    m_timerSys->setObjectName(u"TimerSys"_s);
    m_timerSys->setInterval(1000);
    m_timerSys->start();

    // Quit closes the window instead of leaving the application directly, so the close guard is
    // still asked.
    connect(m_menu.quit, &QAction::triggered, this, &QWidget::close);
    resize(1024, 700);
}

void MainForm::FormShow() {
    // The state is cleared first, so the window maximises from normal whatever state it had.
    setWindowState(Qt::WindowNoState);
    showMaximized();
}

void MainForm::showTrackIndex(int index) {
    m_top.nowPlaying.trackIndex->setText(u" Индекс трека: "_s + QString::number(index) + u' ');
}

void MainForm::setAddFilesPanelVisible(bool visible) {
    m_areas.library->setAddFilesStripVisible(visible);
}

void MainForm::closeEvent(QCloseEvent* event) {
    // With no guard set, the window always closes. A guard returning false ignores the event and
    // closed is not emitted.
    if (m_mayClose && !m_mayClose()) {
        event->ignore();
        return;
    }
    event->accept();
    Q_EMIT closed();
}
