/*
 * Creates one QLabel panel for each given width, in order, so a panel's index is its position in
 * `widths`. Reads and writes go through that list.
 */
#include "services/ui/panel_status_bar.h"

#include <QLabel>

#include "services/ui/ticking_text.h"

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
    // The index must lie within the panels created by the constructor.
    setTickingText(*m_panels.at(panel), text);
}

QString PanelStatusBar::panelText(int panel) const {
    return m_panels.at(panel)->text();
}
