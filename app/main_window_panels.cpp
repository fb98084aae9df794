/*
 * Builds the top strip of the main window: a Меню button that pops up the given menu, a row of
 * seven transport and settings buttons, and the now-playing splitter. Every control is returned in
 * TopPanel and NowPlayingControls. The splitter has five parts: the spectrum with its
 * visualisation menu, the previous-track box, a centre column, the next-track box, and a grid. The
 * centre column holds the track name, position gauge, seek preview and track index. The grid holds
 * the position, channel meter, status lamp, bitrate and sample rate. Apart from the two menus,
 * nothing reacts to input here.
 */
#include "app/main_window_panels.h"

#include <QAction>
#include <QActionGroup>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QSplitter>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include "services/ui/clickable_label.h"
#include "services/ui/elided_label.h"
#include "services/ui/named_widgets.h"
#include "vis/ui/vis_panel.h"

using namespace Qt::StringLiterals;

namespace {

// Plain text keeps a name containing markup characters from being rendered as rich text.
QLabel* label(const QString& name, const QString& text) {
    auto* l = named(name, new QLabel(text));
    l->setTextFormat(Qt::PlainText);
    return l;
}

// Same as label, plus the pointing-hand cursor that marks it as clickable.
ClickableLabel* clickableLabel(const QString& name, const QString& text) {
    auto* l = named(name, new ClickableLabel(text));
    l->setTextFormat(Qt::PlainText);
    l->setCursor(Qt::PointingHandCursor);
    return l;
}

// Track names and descriptions can be of any length; they never widen the window. A neighbour's labels act.
ElidedLabel* trackLabel(const QString& name, const QString& text) {
    auto* l = named(name, new ElidedLabel(text));
    l->setCursor(Qt::PointingHandCursor);
    return l;
}

// A neighbour's box: its picture, which switches to it, beside its name and description.
QWidget* trackBox(const QString& name, QToolButton* picture, QLabel* trackName, QLabel* trackInfo) {
    auto* box = named(name, new QWidget);
    // In the splitter, the box never shrinks below 120 pixels.
    box->setMinimumWidth(120);
    auto* texts = new QVBoxLayout;
    texts->addWidget(trackName);
    texts->addWidget(trackInfo);
    auto* layout = new QHBoxLayout(box);
    layout->setContentsMargins(4, 2, 4, 2);
    layout->addWidget(picture, 0, Qt::AlignVCenter);
    layout->addLayout(texts, 1);
    return box;
}

NowPlayingControls nowPlayingArea() {
    NowPlayingControls c;
    auto* area = named(u"sPanel2"_s, new QSplitter(Qt::Horizontal));
    c.area = area;

    auto* spectrum = c.spectrum = new VisPanel(u"pSPCT"_s, {185, 51});
    spectrum->setAccessibleName(u"Визуализация"_s);
    // Focus lets the keyboard's menu key open the visual menu.
    spectrum->setFocusPolicy(Qt::TabFocus);
    auto* visMenu = new QMenu(spectrum);
    visMenu->setObjectName(u"pmVis"_s);
    auto* visGroup = new QActionGroup(visMenu);
    // A click on the ticked item leaves none ticked.
    visGroup->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
    // The five pairs below fill the five slots of visItems in list order.
    size_t item = 0;
    for (const auto& [name, caption] : {std::pair{u"sfxSpectr"_s, u"Спектр"_s},
                                        {u"sfxSPCT3d"_s, u"Спектр 3D"_s},
                                        {u"sfxOcillo"_s, u"Осциллограф"_s},
                                        {u"sfxAimp"_s, u"AIMP Analog Meter"_s},
                                        {u"sfxFX"_s, u"SFX"_s}}) {
        QAction* action = c.visItems[item++] = visMenu->addAction(caption);
        action->setObjectName(name);
        action->setCheckable(true);
        // Only Спектр starts ticked.
        action->setChecked(name == u"sfxSpectr"_s);
        visGroup->addAction(action);
    }
    visMenu->addSeparator();
    c.visFullScreen = menuItem(visMenu, u"sfxFullScreen"_s, u"SFX на весь экран"_s);
    // popup takes screen coordinates, so the click point is mapped from the spectrum's own.
    spectrum->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(spectrum, &QWidget::customContextMenuRequested, visMenu,
                     [spectrum, visMenu](const QPoint& at) { visMenu->popup(spectrum->mapToGlobal(at)); });

    auto* centre = named(u"sPanel10"_s, new QWidget);
    auto* centreLayout = new QVBoxLayout(centre);
    centreLayout->setContentsMargins(4, 2, 4, 2);
    c.currentTrack = trackLabel(u"lCurPlayFile"_s, u"Воспроизводимый трек"_s);
    // The current-track label drops the pointing-hand cursor that trackLabel gives the neighbour
    // labels.
    c.currentTrack->unsetCursor();
    centreLayout->addWidget(c.currentTrack);
    auto* gauge = c.gauge = named(u"pbCurFilePosition"_s, new QProgressBar);
    gauge->setTextVisible(false);
    // The range is 0 to 1 and the value 0 until NowPlayingDisplay::setLength sets a length in
    // seconds.
    gauge->setRange(0, 1);
    gauge->setValue(0);
    gauge->setMaximumHeight(10);
    centreLayout->addWidget(gauge);
    auto* nextPos = c.seekPreview = label(u"pGetNextPos"_s, u"00:00"_s);
    // The preview starts hidden. NowPlayingDisplay shows it while the pointer moves over the
    // gauge.
    nextPos->hide();
    centreLayout->addWidget(nextPos);
    auto* trackIndex = c.trackIndex = named(u"lsCurIdx"_s, new ClickableLabel(u" Индекс трека: 0 "_s));
    trackIndex->setCursor(Qt::PointingHandCursor);
    centreLayout->addWidget(trackIndex);

    auto* right = named(u"sPanel12"_s, new QWidget);
    auto* rightLayout = new QGridLayout(right);
    rightLayout->setContentsMargins(4, 2, 4, 2);
    auto* position = c.position = named(u"pCurFilePosition"_s, new ClickableLabel(u"00:00/00:00"_s));
    position->setCursor(Qt::PointingHandCursor);
    // The grid has three rows. Row 0 is the position across three columns and row 1 the channel
    // meter across three. Row 2 is the status lamp, bitrate and sample rate.
    rightLayout->addWidget(position, 0, 0, 1, 3);
    c.channels = new VisPanel(u"pChannels"_s, {89, 10});
    rightLayout->addWidget(c.channels, 1, 0, 1, 3);
    c.statusPicture = clickableLabel(u"iRadioStatusPlay"_s, QString());
    c.bitrate = label(u"iCurKbps"_s, QString());
    c.sampleRate = label(u"iCurkHz"_s, QString());
    rightLayout->addWidget(c.statusPicture, 2, 0);
    rightLayout->addWidget(c.bitrate, 2, 1);
    rightLayout->addWidget(c.sampleRate, 2, 2);

    // "-" marks an empty neighbour box; NowPlayingDisplay ignores clicks while a name reads "-".
    c.previousName = trackLabel(u"lPrevTrackName"_s, u"-"_s);
    c.previousInfo = trackLabel(u"lPrevTrackInfo"_s, QString());
    c.nextName = trackLabel(u"lNextTrackName"_s, u"-"_s);
    c.nextInfo = trackLabel(u"lNextTrackInfo"_s, QString());
    // A click on either label of a neighbour pre-listens it.
    for (const auto& [neighbour, name] : {std::pair{c.previousName, u"Предыдущий трек"_s},
                                          {c.previousInfo, u"Предыдущий трек"_s},
                                          {c.nextName, u"Следующий трек"_s},
                                          {c.nextInfo, u"Следующий трек"_s}})
        neighbour->setAccessibleName(name);
    // The splitter order is fixed: spectrum 0, previous box 1, centre 2, next box 3, right grid 4.
    // The stretch factors below rely on these indexes.
    area->addWidget(spectrum);
    // Drawn as the transport buttons are, so they read on the skin and on any theme.
    c.previousPicture =
        iconButton(u"sImage2"_s, u"Переключить на предыдущий трек"_s, QStyle::SP_MediaSkipBackward, true);
    c.nextPicture = iconButton(u"sImage3"_s, u"Переключить на следующий трек"_s, QStyle::SP_MediaSkipForward, true);
    area->addWidget(trackBox(u"pPrevTrack"_s, c.previousPicture, c.previousName, c.previousInfo));
    area->addWidget(centre);
    area->addWidget(trackBox(u"pNextTrack"_s, c.nextPicture, c.nextName, c.nextInfo));
    area->addWidget(right);
    // The previous box, centre and next box stretch 1:2:1. The spectrum and the right grid keep
    // the default 0, so they do not take extra width.
    area->setStretchFactor(1, 1);
    area->setStretchFactor(2, 2);
    area->setStretchFactor(3, 1);
    return c;
}

}  // namespace

TopPanel buildTopPanel(QMenu* mainMenu) {
    TopPanel top;
    auto* panel = top.panel = named(u"sPanel1"_s, new QWidget);
    // The strip has a fixed height of 73 pixels, so the window's vertical space goes to the
    // library and on-air panels.
    panel->setFixedHeight(73);

    auto* menuButton = named(u"sSpeedButton1"_s, new QToolButton);
    menuButton->setText(u"Меню"_s);
    menuButton->setFixedSize(100, 22);
    menuButton->setMenu(mainMenu);
    // A single click opens the menu at once, with no separate arrow.
    menuButton->setPopupMode(QToolButton::InstantPopup);

    top.startStation = iconButton(u"sSpeedButton2"_s, u"Запустить радио"_s, QStyle::SP_MediaPlay, true);
    top.pauseStation = iconButton(u"sSpeedButton7"_s, u"Приостановить воспроизведение"_s, QStyle::SP_MediaPause, true);
    top.stopStation = iconButton(u"sSpeedButton4"_s, u"Остановить радио"_s, QStyle::SP_MediaStop, true);
    top.previousTrack =
        iconButton(u"sSpeedButton3"_s, u"Переключить на предыдущий трек"_s, QStyle::SP_MediaSkipBackward, true);
    top.nextTrack =
        iconButton(u"sSpeedButton5"_s, u"Переключить на следующий трек"_s, QStyle::SP_MediaSkipForward, true);
    top.showSettings = iconButton(u"sSpeedButton9"_s, u"Настройки"_s, QStyle::SP_FileDialogDetailedView, true);
    top.showSchedule = iconButton(u"tbSchedule"_s, u"Расписание"_s, QStyle::SP_FileDialogListView, true);
    auto* transport = new QHBoxLayout;
    transport->setSpacing(2);
    // The buttons appear in this order, left to right.
    for (QToolButton* button : {top.startStation, top.pauseStation, top.stopStation, top.previousTrack, top.nextTrack,
                                top.showSettings, top.showSchedule})
        transport->addWidget(button);

    auto* buttons = new QVBoxLayout;
    buttons->addWidget(menuButton);
    buttons->addLayout(transport);
    // The stretch keeps the buttons at the top of the fixed-height strip.
    buttons->addStretch();

    top.nowPlaying = nowPlayingArea();
    auto* layout = new QHBoxLayout(panel);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addLayout(buttons);
    // The now-playing area takes all the width the buttons leave.
    layout->addWidget(top.nowPlaying.area, 1);
    return top;
}
