#include "services/ui/panel_status_bar.h"

#include <QLabel>

PanelStatusBar::PanelStatusBar(const QString& name, const QList<int>& widths, QWidget* parent) : QStatusBar(parent) {
    setObjectName(name);
    setSizeGripEnabled(false);
    for (int width : widths) {
        auto* panel = new QLabel(this);
        panel->setMinimumWidth(width);
        addWidget(panel);
        m_panels << panel;
    }
}

void PanelStatusBar::setPanelText(int panel, const QString& text) {
    m_panels.at(panel)->setText(text);
}

QString PanelStatusBar::panelText(int panel) const {
    return m_panels.at(panel)->text();
}
