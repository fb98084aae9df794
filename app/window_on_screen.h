#pragma once

#include <QObject>

class QWindow;

// Whether a top-level window is on the screen: shown, not minimised and exposed (under X11 a window on another
// desktop is not). Work that only draws for the eye can wait while it is not. GUI thread.
class WindowOnScreen : public QObject {
    Q_OBJECT
public:
    explicit WindowOnScreen(QWindow& window, QObject* parent = nullptr);

    bool onScreen() const { return m_onScreen; }

Q_SIGNALS:
    void changed(bool onScreen);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool lookedUp() const;

    QWindow& m_window;
    bool m_onScreen;
};
