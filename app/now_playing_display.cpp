#include "app/now_playing_display.h"

#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QProgressBar>

#include "station/now_playing.h"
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
