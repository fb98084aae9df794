#include "services/ui/ticking_text.h"

#include <QLabel>
#include <QVariant>

namespace {

// The widest text the label has been sized for, in pixels, and the font it was measured in.
constexpr char kSizedFor[] = "tickingTextWidth";
constexpr char kSizedInFont[] = "tickingTextFont";

}  // namespace

void setTickingText(QLabel& label, const QString& text) {
    label.setText(text);
    // Measuring the text alone is cheap; the label's size hint lays the text out in full.
    const int width = label.fontMetrics().horizontalAdvance(text);
    const bool fixed = label.minimumSize() == label.maximumSize();
    const QString font = label.font().key();
    if (fixed && width <= label.property(kSizedFor).toInt() && font == label.property(kSizedInFont).toString())
        return;
    label.setProperty(kSizedFor, width);
    label.setProperty(kSizedInFont, font);
    const QSize wanted = label.sizeHint().expandedTo(label.minimumSize());
    if (wanted != label.minimumSize() || !fixed)
        label.setFixedSize(wanted);
}
