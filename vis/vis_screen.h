#pragma once

#include <QImage>
#include <QObject>

// A drawing surface of the main window (`pSPCT`, `pChannels`, the full-screen window): the picture it shows
// and its size. Visuals present whole frames here; the panel widget that shows the screen repaints on
// `presented`, so it never shows a half-drawn frame. GUI thread.
class VisScreen : public QObject {
    Q_OBJECT
public:
    explicit VisScreen(QSize size, QObject* parent = nullptr);

    QSize size() const { return m_frame.size(); }
    // The panel is asked to take this size; what it shows is cleared.
    void resize(QSize size);
    const QImage& frame() const { return m_frame; }
    // Copies `picture` to the screen with its top left corner at `at`; what falls outside is cut off. A whole frame
    // equal to the one shown changes nothing and is not announced.
    void present(const QImage& picture, QPoint at = {});
    // For surfaces someone else draws into in place (the plug-ins): the frame's pixels, then `presented`.
    QImage& canvas() { return m_frame; }
    void touched() { Q_EMIT presented(); }

Q_SIGNALS:
    void presented();
    void resized(QSize size);

private:
    QImage m_frame;
};
