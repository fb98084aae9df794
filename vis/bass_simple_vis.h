#pragma once

#include <QColor>
#include <QImage>
#include <QObject>
#include <QTimer>

class PlayerTap;
class VisScreen;

// A colour as the system stores it: red in the low byte ($BBGGRR).
inline QColor fromBgr(unsigned value) {
    return QColor(static_cast<int>(value & 0xFF), static_cast<int>((value >> 8) & 0xFF),
                  static_cast<int>((value >> 16) & 0xFF));
}

// Copies the rectangle from (x1, y1) to (x2, y2), right and bottom edges excluded, from one picture to the same
// place of another; what lies outside either is left out. Both pictures are 32-bit.
void CopyBitmapRect(const QImage& source, QImage& target, int x1, int y1, int x2, int y2);

// What the visual menu switches: a visual that draws on its own timer.
class VisualDrawing {
public:
    virtual ~VisualDrawing() = default;
    virtual void StartDraw() = 0;
    virtual void StopDraw() = 0;
    // Whether its timer runs.
    bool drawing() const { return m_timer.isActive(); }

protected:
    QTimer& timer() { return m_timer; }

private:
    QTimer m_timer;
};

// A buffered visual: every frame is composed in `VisBuff` and then handed to its screen whole. Its timer draws
// a frame while the player plays, keeps the last one while it is paused and shows the background otherwise.
// GUI thread.
class TBassSimpleVis : public QObject, public VisualDrawing {
    Q_OBJECT
public:
    TBassSimpleVis(PlayerTap& player, VisScreen& screen, int milisecond, QObject* parent = nullptr);

    QImage BackBmp;  // the background picture, sized like the buffer
    VisScreen& paintBox;
    QImage VisBuff;  // the back buffer
    int DrawX = 0;
    int DrawY = 0;
    PlayerTap& bassObj;
    QColor BkgColor = Qt::black;
    QColor PenColor = fromBgr(0xD87093);
    bool FrmClear = true;
    bool UseBkg = false;
    int DrawType = 0;

    int Width() const { return VisBuff.width(); }
    int Height() const { return VisBuff.height(); }
    // Resizes the buffer and asks the screen for the same size.
    void setWidth(int width);
    void setHeight(int height);

    // One frame: composed in the buffer and handed to the screen.
    virtual void DrawFrame() {}
    // The background: `BkgColor`, with the picture over it when `UseBkg`.
    virtual void Clear();
    void StartDraw() override;
    void StopDraw() override;
    void SetBackGround(bool active, const QImage& picture);
    // What the timer does.
    void tick();

protected:
    virtual void Resized() {}
    // The buffer filled with `BkgColor`, and the background picture over it when `UseBkg`.
    void clearBuffer();
    void showBuffer();

private:
    void resizeBuffer(QSize size);
};

// The plug-in host's base: no buffers; its timer draws only while the player plays.
class TBassSimpleVisLite : public QObject, public VisualDrawing {
    Q_OBJECT
public:
    TBassSimpleVisLite(PlayerTap& player, VisScreen& screen, int milisecond, QObject* parent = nullptr);

    VisScreen* paintBox;
    PlayerTap& bassObj;

    virtual void DrawFrame() {}
    void StartDraw() override { timer().start(); }
    void StopDraw() override { timer().stop(); }
    void tick();
};
