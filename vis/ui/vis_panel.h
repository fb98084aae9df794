#pragma once

#include <QPointer>
#include <QWidget>

class VisScreen;

// A panel that shows a visual screen (`pSPCT`, `pChannels`): black until it is given one, then the screen's
// frames from its top left corner. The panel keeps its size when a visual asks for a taller screen.
class VisPanel : public QWidget {
    Q_OBJECT
public:
    explicit VisPanel(const QString& name, QSize size, QWidget* parent = nullptr);

    void showScreen(VisScreen& screen);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPointer<VisScreen> m_screen;
};
