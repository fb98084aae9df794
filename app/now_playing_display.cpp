#include "app/now_playing_display.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QProgressBar>

#include "station/now_playing.h"
#include "station/playlist_entry.h"
#include "vis/ui/led_bar.h"

using namespace Qt::StringLiterals;

namespace {

// A round lamp for the station's state.
QPixmap lamp(const QColor& colour) {
    QPixmap pixmap(14, 14);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(colour);
    painter.setPen(colour.darker(150));
    painter.drawEllipse(1, 1, 12, 12);
    return pixmap;
}

}  // namespace

NowPlayingDisplay::NowPlayingDisplay(QWidget* window) : QObject(window), m_window(window) {
    setStatusPicture(2);
    gauge()->setMouseTracking(true);
    gauge()->installEventFilter(this);
    if (auto* area = m_window->findChild<QWidget*>(u"sPanel2"_s)) {
        area->setMouseTracking(true);
        area->installEventFilter(this);
    }
}

QProgressBar* NowPlayingDisplay::gauge() const {
    return m_window->findChild<QProgressBar*>(u"pbCurFilePosition"_s);
}

int NowPlayingDisplay::gaugeSeconds(int x) const {
    const QProgressBar* bar = gauge();
    return static_cast<int>(
        std::lround(bar->minimum() + double(bar->maximum() - bar->minimum()) / std::max(bar->width(), 1) * x));
}

bool NowPlayingDisplay::eventFilter(QObject* watched, QEvent* event) {
    // Only mouse events matter; others (the window's own teardown among them) pass untouched.
    if (event->type() != QEvent::MouseButtonPress && event->type() != QEvent::MouseMove)
        return false;
    QLabel* preview = label("pGetNextPos");
    if (watched == gauge()) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (event->type() == QEvent::MouseButtonPress && mouse->button() == Qt::LeftButton) {
            const int seconds = gaugeSeconds(static_cast<int>(mouse->position().x()));
            gauge()->setValue(seconds);
            Q_EMIT seekRequested(seconds);
        } else if (event->type() == QEvent::MouseMove && m_previewAllowed) {
            const int x = static_cast<int>(mouse->position().x());
            preview->setText(FormatSeconds(gaugeSeconds(x)));
            preview->adjustSize();
            const QPoint at = gauge()->mapTo(preview->parentWidget(), QPoint(x, 0));
            preview->move(at.x() - preview->width() / 2, at.y() - preview->height());
            preview->show();
            preview->raise();
        }
    } else if (event->type() == QEvent::MouseMove) {
        preview->hide();
    }
    return false;
}

QLabel* NowPlayingDisplay::label(const char* name) const {
    return m_window->findChild<QLabel*>(QLatin1String(name));
}

void NowPlayingDisplay::show(const NowPlayingTexts& texts) {
    label("lCurPlayFile")->setText(texts.current);
    if (texts.current.isEmpty())
        return;
    label("pCurFilePosition")->setText(texts.position);
    label("lPrevTrackName")->setText(texts.previousName);
    label("lPrevTrackInfo")->setText(texts.previousInfo);
    label("lPrevTrackInfo")->setToolTip(texts.previousFile);
    label("lNextTrackName")->setText(texts.nextName);
    label("lNextTrackInfo")->setText(texts.nextInfo);
    label("lNextTrackInfo")->setToolTip(texts.nextFile);
}

void NowPlayingDisplay::setPosition(const QString& text, int seconds) {
    label("pCurFilePosition")->setText(text);
    m_window->findChild<QProgressBar*>(u"pbCurFilePosition"_s)->setValue(seconds);
}

void NowPlayingDisplay::setLength(int seconds) {
    m_window->findChild<QProgressBar*>(u"pbCurFilePosition"_s)->setMaximum(std::max(seconds, 1));
}

void NowPlayingDisplay::setStatusPicture(int index) {
    static const char* const hints[] = {"В эфире", "Пауза", "Остановлено"};
    const QColor colours[] = {QColor(0x43, 0xa0, 0x47), QColor(0xf9, 0xa8, 0x25), QColor(0x75, 0x75, 0x75)};
    QLabel* picture = label("iRadioStatusPlay");
    picture->setPixmap(lamp(colours[std::clamp(index, 0, 2)]));
    picture->setToolTip(QString::fromUtf8(hints[std::clamp(index, 0, 2)]));
    picture->setProperty("picture", index);
}

void NowPlayingDisplay::setFormatPictures(int kbps, int kHz) {
    label("iCurKbps")->setText(BitrateImageIndex(kbps) >= 0 ? QString::number(kbps) + u" kbps"_s : QString());
    label("iCurkHz")->setText(SampleRateImageIndex(kHz) >= 0 ? QString::number(kHz) + u" kHz"_s : QString());
}

void NowPlayingDisplay::showStopped() {
    label("lCurPlayFile")->setText(u"STOPPED"_s);
    label("pCurFilePosition")->setText(u"00:00/00:00"_s);
    for (const char* meter : {"GLeft", "GRight"})
        if (auto* bar = m_window->findChild<LedBar*>(QLatin1String(meter)))
            bar->setValue(0);
}
