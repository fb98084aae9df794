/*
 * Drives the now-playing controls built by buildTopPanel. It fills the track texts, position,
 * length, station lamp and format labels, and turns mouse input into signals. A click on a
 * neighbour's labels emits previewRequested with the file path that show stores in the info
 * label's tooltip. A left press on the gauge emits seekRequested with the second under the
 * pointer. Moving over the gauge shows that second in the seek preview; a move elsewhere in the
 * area hides it.
 */
#include "app/now_playing_display.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QProgressBar>

#include "services/time_format.h"
#include "services/ui/clickable_label.h"
#include "services/ui/ticking_text.h"
#include "station/now_playing.h"
#include "station/playlist_entry.h"

using namespace Qt::StringLiterals;

namespace {

// A round lamp for the station's state.
QPixmap lamp(const QColor& colour) {
    // The lamp is a 14×14 transparent pixmap with a 12-pixel circle inset by one, outlined in a
    // colour 150% darker.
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

NowPlayingDisplay::NowPlayingDisplay(const NowPlayingControls& controls, QObject* parent)
    : QObject(parent), m_c(controls) {
    setStatusPicture(StationPicture::Stopped);
    connect(m_c.statusPicture, &ClickableLabel::clicked, this, &NowPlayingDisplay::statusPictureClicked);
    // Either label of a neighbour pre-listens its file, unless the box shows no entry.
    const std::pair<ClickableLabel*, ClickableLabel*> neighbours[] = {{m_c.previousName, m_c.previousInfo},
                                                                      {m_c.nextName, m_c.nextInfo}};
    for (const auto& neighbour : neighbours)
        for (ClickableLabel* label : {neighbour.first, neighbour.second})
            connect(label, &ClickableLabel::clicked, this, [this, name = neighbour.first, info = neighbour.second] {
                if (name->text() != u"-"_s)
                    Q_EMIT previewRequested(info->toolTip());
            });
    // Nothing is loaded yet: no format to show.
    setFormatPictures(0, 0);
    // Mouse tracking delivers moves with no button held. The filter watches the gauge and the
    // whole area, so the preview can be hidden once the pointer leaves the gauge.
    for (QWidget* watched : {static_cast<QWidget*>(m_c.gauge), m_c.area}) {
        watched->setMouseTracking(true);
        watched->installEventFilter(this);
    }
}

// Maps a pixel to a second on the gauge's range. Example: range 0–200 on a 100-pixel gauge, x = 37
// gives 0 + 200/100 × 37 = 74. A zero width counts as 1, so there is no division by zero.
int NowPlayingDisplay::gaugeSeconds(int x) const {
    const QProgressBar* bar = m_c.gauge;
    return static_cast<int>(
        std::lround(bar->minimum() + double(bar->maximum() - bar->minimum()) / std::max(bar->width(), 1) * x));
}

bool NowPlayingDisplay::eventFilter(QObject* watched, QEvent* event) {
    // Only mouse events matter; others (the window's own teardown among them) pass untouched.
    if (event->type() != QEvent::MouseButtonPress && event->type() != QEvent::MouseMove)
        return false;
    QLabel* preview = m_c.seekPreview;
    if (watched == m_c.gauge) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (event->type() == QEvent::MouseButtonPress && mouse->button() == Qt::LeftButton) {
            const int seconds = gaugeSeconds(static_cast<int>(mouse->position().x()));
            // The gauge jumps to the clicked second before the seek is requested.
            m_c.gauge->setValue(seconds);
            Q_EMIT seekRequested(seconds);
        } else if (event->type() == QEvent::MouseMove && m_previewAllowed) {
            const int x = static_cast<int>(mouse->position().x());
            preview->setText(FormatSeconds(gaugeSeconds(x)));
            preview->adjustSize();
            const QPoint at = m_c.gauge->mapTo(preview->parentWidget(), QPoint(x, 0));
            // Centres the preview horizontally on the pointer, just above the gauge.
            preview->move(at.x() - preview->width() / 2, at.y() - preview->height());
            preview->show();
            preview->raise();
        }
    } else if (event->type() == QEvent::MouseMove) {
        preview->hide();
    }
    // Returning false lets the gauge and the area still receive every event.
    return false;
}

void NowPlayingDisplay::show(const NowPlayingTexts& texts) {
    m_c.currentTrack->setText(texts.current);
    // An empty current name clears that label and leaves the position and neighbour fields as they
    // were.
    if (texts.current.isEmpty())
        return;
    m_c.position->setText(texts.position);
    m_c.previousName->setText(texts.previousName);
    m_c.previousInfo->setText(texts.previousInfo);
    // The tooltip holds the file path that a click on this box sends with previewRequested.
    m_c.previousInfo->setToolTip(texts.previousFile);
    m_c.nextName->setText(texts.nextName);
    m_c.nextInfo->setText(texts.nextInfo);
    m_c.nextInfo->setToolTip(texts.nextFile);
}

void NowPlayingDisplay::setPosition(const QString& text, int seconds) {
    setTickingText(*m_c.position, text);
    m_c.gauge->setValue(seconds);
}

void NowPlayingDisplay::setLength(int seconds) {
    // A length of 0 or less becomes 1, so the range is never empty for gaugeSeconds.
    m_c.gauge->setMaximum(std::max(seconds, 1));
}

void NowPlayingDisplay::setStatusPicture(StationPicture state) {
    // hints and colours are indexed by the state's underlying value, so the enum must run on air,
    // paused, stopped.
    static const char* const hints[] = {"В эфире", "Пауза", "Остановлено"};
    const QColor colours[] = {QColor(0x43, 0xa0, 0x47), QColor(0xf9, 0xa8, 0x25), QColor(0x75, 0x75, 0x75)};
    const auto index = static_cast<size_t>(state);
    QLabel* picture = m_c.statusPicture;
    picture->setPixmap(lamp(colours[index]));
    picture->setToolTip(QString::fromUtf8(hints[index]));
    picture->setAccessibleName(picture->toolTip());
    // The state is also kept as the label's picture property.
    picture->setProperty("picture", static_cast<int>(state));
}

void NowPlayingDisplay::setFormatPictures(int kbps, int kHz) {
    // A negative index empties the text; the picture property carries the index either way.
    m_c.bitrate->setText(BitrateImageIndex(kbps) >= 0 ? QString::number(kbps) + u" kbps"_s : QString());
    m_c.bitrate->setProperty("picture", BitrateImageIndex(kbps));
    m_c.sampleRate->setText(SampleRateImageIndex(kHz) >= 0 ? QString::number(kHz) + u" kHz"_s : QString());
    m_c.sampleRate->setProperty("picture", SampleRateImageIndex(kHz));
}

void NowPlayingDisplay::showStopped() {
    m_c.currentTrack->setText(u"STOPPED"_s);
    m_c.position->setText(u"00:00/00:00"_s);
    // The gauge returns to the start of its range; its maximum is left as it was.
    m_c.gauge->setValue(m_c.gauge->minimum());
}
