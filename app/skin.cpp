/*
 * Switches the whole application between the dark skin and the desktop look. Turning it on loads
 * the style sheet from resources, saves the desktop palette once in a function-local static, then
 * applies the skin palette and the sheet. Turning it off puts the saved palette back, clears the
 * sheet and resets each widget's own palette.
 */
#include "app/skin.h"

#include <QApplication>
#include <QFile>
#include <QPalette>
#include <QWidget>

#include <optional>

using namespace Qt::StringLiterals;

namespace {

QPalette skinPalette() {
    const QColor text(0xdf, 0xe6, 0xee);
    const QColor faded(0x6f, 0x7d, 0x8b);
    const QColor window(0x1f, 0x2a, 0x36);
    const QColor button(0x2d, 0x3d, 0x4e);
    const QColor border(0x3d, 0x51, 0x66);
    const QColor field(0x12, 0x1a, 0x22);

    QPalette p(button, window);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::BrightText, Qt::white);
    p.setColor(QPalette::Base, field);
    p.setColor(QPalette::AlternateBase, QColor(0x18, 0x22, 0x2c));
    p.setColor(QPalette::Light, QColor(0x4a, 0x61, 0x78));
    p.setColor(QPalette::Midlight, border);
    p.setColor(QPalette::Mid, border);
    p.setColor(QPalette::Dark, QColor(0x16, 0x1f, 0x29));
    p.setColor(QPalette::Shadow, QColor(0x0b, 0x10, 0x16));
    p.setColor(QPalette::Highlight, QColor(0x2f, 0x6f, 0x9f));
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::ToolTipBase, QColor(0x23, 0x30, 0x3d));
    p.setColor(QPalette::ToolTipText, text);
    p.setColor(QPalette::PlaceholderText, faded);
    p.setColor(QPalette::Link, QColor(0x6f, 0xb3, 0xe0));
    p.setColor(QPalette::LinkVisited, QColor(0xa0, 0x8f, 0xd8));
    // Disabled text in all three text roles uses the faded grey, so greyed-out controls stay
    // distinct from live ones on the dark ground.
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text})
        p.setColor(QPalette::Disabled, role, faded);
    p.setColor(QPalette::Disabled, QPalette::Highlight, border);
    return p;
}

// The desktop's palette while the skin is on.
std::optional<QPalette>& desktopPalette() {
    // Empty while the skin is off; it holds a value only between an on and the next off.
    static std::optional<QPalette> saved;
    return saved;
}

}  // namespace

void setSkin(bool on) {
    if (on) {
        QFile file(u":/skin.qss"_s);
        // A missing style sheet leaves the look unchanged, because this return comes before the
        // palette is touched.
        if (!file.open(QIODevice::ReadOnly))
            return;
        // The palette is saved only the first time, so a second on cannot store the skin's own
        // palette as the desktop's.
        if (!desktopPalette())
            desktopPalette() = QApplication::palette();
        QApplication::setPalette(skinPalette());
        qApp->setStyleSheet(QString::fromUtf8(file.readAll()));
        return;
    }
    if (desktopPalette()) {
        QApplication::setPalette(*desktopPalette());
        desktopPalette().reset();
    }
    qApp->setStyleSheet(QString());
    // Widgets the style sheet had polished keep its colours as their own; they go back to inheriting.
    for (QWidget* widget : QApplication::allWidgets())
        widget->setPalette(QPalette());
}
