#pragma once

#include <QList>
#include <QStatusBar>

class QLabel;

// A status bar of text panels of given widths (wider when the text needs it), addressed by index. A panel keeps
// the widest size its texts have needed, so a clock in it does not lay the window out every second.
class PanelStatusBar : public QStatusBar {
    Q_OBJECT
public:
    PanelStatusBar(const QString& name, const QList<int>& widths, QWidget* parent = nullptr);

    void setPanelText(int panel, const QString& text);
    QString panelText(int panel) const;

private:
    QList<QLabel*> m_panels;
};
