/*
 * Implements the two visual bases. The buffered one composes each frame in VisBuff and presents it
 * whole through the screen; the lite one has no buffer and leaves all drawing to its subclass.
 * Each base ties tick to a timer whose interval is set at construction, and tick chooses what to
 * do from the player's status. StartDraw and StopDraw start and stop that timer, and the buffered
 * StopDraw also shows the background. Resizing goes through resizeBuffer, which replaces the
 * buffer, resizes the screen and then calls Resized.
 */
#include "vis/bass_simple_vis.h"

#include <QPainter>

#include <cstring>

#include "vis/player_tap.h"
#include "vis/vis_screen.h"

void CopyBitmapRect(const QImage& source, QImage& target, int x1, int y1, int x2, int y2) {
    // The rectangle is clipped to both pictures, so anything outside either is skipped: x1 = 10
    // and x2 = 20 on a target 15 wide copy only columns 10 to 14.
    const QRect area = QRect(QPoint(x1, y1), QPoint(x2 - 1, y2 - 1)) & source.rect() & target.rect();
    if (area.isEmpty())
        return;
    // One memcpy per row assumes 4 bytes per pixel in both pictures.
    const auto bytes = static_cast<size_t>(area.width()) * sizeof(QRgb);
    for (int y = area.top(); y <= area.bottom(); ++y)
        std::memcpy(reinterpret_cast<QRgb*>(target.scanLine(y)) + area.left(),
                    reinterpret_cast<const QRgb*>(source.constScanLine(y)) + area.left(), bytes);
}

TBassSimpleVis::TBassSimpleVis(PlayerTap& player, VisScreen& screen, int milisecond, QObject* parent)
    : QObject(parent),
      BackBmp(screen.size(), QImage::Format_RGB32),
      paintBox(screen),
      VisBuff(screen.size(), QImage::Format_RGB32),
      bassObj(player) {
    // Both pictures start black at the screen's size, and BackBmp keeps that size when the buffer
    // is later resized.
    BackBmp.fill(Qt::black);
    VisBuff.fill(Qt::black);
    timer().setInterval(milisecond);
    connect(&timer(), &QTimer::timeout, this, &TBassSimpleVis::tick);
}

void TBassSimpleVis::setWidth(int width) {
    resizeBuffer({width, Height()});
}

void TBassSimpleVis::setHeight(int height) {
    resizeBuffer({Width(), height});
}

void TBassSimpleVis::resizeBuffer(QSize size) {
    // An unchanged or empty size returns early, so Resized runs only on a real change.
    if (size == VisBuff.size() || size.isEmpty())
        return;
    // The old picture is dropped, and the new buffer shows only BkgColor until the next frame or
    // Clear.
    VisBuff = QImage(size, QImage::Format_RGB32);
    VisBuff.fill(BkgColor);
    paintBox.resize(size);
    Resized();
}

void TBassSimpleVis::clearBuffer() {
    VisBuff.fill(BkgColor);
    if (UseBkg) {
        QPainter painter(&VisBuff);
        // Source mode writes the picture's pixels as they are, with no blending over BkgColor.
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawImage(0, 0, BackBmp);
    }
}

void TBassSimpleVis::showBuffer() {
    paintBox.present(VisBuff);
}

void TBassSimpleVis::Clear() {
    clearBuffer();
    showBuffer();
}

void TBassSimpleVis::StartDraw() {
    timer().start();
}

void TBassSimpleVis::StopDraw() {
    timer().stop();
    // Showing the background at once keeps the last frame from staying on the screen.
    Clear();
}

void TBassSimpleVis::SetBackGround(bool active, const QImage& picture) {
    UseBkg = active;
    // The picture goes at the origin over black: any part beyond BackBmp is cut off, and any area
    // it leaves uncovered stays black.
    BackBmp.fill(Qt::black);
    QPainter painter(&BackBmp);
    painter.drawImage(0, 0, picture);
}

void TBassSimpleVis::tick() {
    // A pause leaves both the buffer and the screen untouched, so the last frame stays visible.
    const PlayerStatus status = bassObj.Status();
    if (status == PlayerStatus::Playing)
        DrawFrame();
    else if (status != PlayerStatus::Paused)
        Clear();
}

TBassSimpleVisLite::TBassSimpleVisLite(PlayerTap& player, VisScreen& screen, int milisecond, QObject* parent)
    : QObject(parent), paintBox(&screen), bassObj(player) {
    timer().setInterval(milisecond);
    connect(&timer(), &QTimer::timeout, this, &TBassSimpleVisLite::tick);
}

void TBassSimpleVisLite::tick() {
    // Any other status draws nothing here, so whatever was drawn last stays on the screen.
    if (bassObj.Status() == PlayerStatus::Playing)
        DrawFrame();
}
