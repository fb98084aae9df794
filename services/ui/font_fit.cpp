#include "services/ui/font_fit.h"

#include <QEvent>
#include <QFontMetrics>
#include <QHeaderView>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

// The laid-out widths were measured at this size.
constexpr int kDesignPointSize = 8;

// Calls its fit at once and after a burst of font or style changes, telling it whether the font was among them.
class FontFollower : public QObject {
public:
    using Fit = std::function<void(bool fontChanged)>;

    FontFollower(QWidget* widget, Fit fit) : QObject(widget), m_fit(std::move(fit)) {
        widget->installEventFilter(this);
        m_fit(true);
    }
    void alsoWatch(QWidget* widget) { widget->installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Measured once the widget itself has taken the change in, and once for a burst of changes.
        const bool font = event->type() == QEvent::FontChange;
        if (!font && event->type() != QEvent::StyleChange)
            return QObject::eventFilter(watched, event);
        m_fontChanged = m_fontChanged || font;
        if (!m_pending) {
            m_pending = true;
            QTimer::singleShot(0, this, [this] {
                m_pending = false;
                const bool fontChanged = std::exchange(m_fontChanged, false);
                m_fit(fontChanged);
            });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    Fit m_fit;
    bool m_pending = false;
    bool m_fontChanged = false;
};

}  // namespace

void fitToFont(QWidget* widget, std::function<void()> fit) {
    new FontFollower(widget, [fit = std::move(fit)](bool) { fit(); });
}

void fitColumns(QHeaderView* header, const QList<int>& widths) {
    // A new font lays the columns out afresh; a style change (the skin) only widens, so the widths the operator
    // gave stay.
    auto* follower = new FontFollower(header, [header, widths](bool fontChanged) {
        // Widths grow with the font of the cells; captions have the header's own font, which may differ.
        const QWidget* view = header->parentWidget();
        QFont design = view->font();
        design.setPointSize(kDesignPointSize);
        const double scale =
            std::max(1.0, view->fontMetrics().height() / static_cast<double>(QFontMetrics(design).height()));
        for (int section = 0; section < std::min(header->count(), static_cast<int>(widths.size())); ++section) {
            if (header->isSectionHidden(section))
                continue;
            const int grown = static_cast<int>(std::lround(widths[section] * scale));
            const int fitted = std::max(grown, header->sectionSizeHint(section));
            header->resizeSection(section, fontChanged ? fitted : std::max(fitted, header->sectionSize(section)));
        }
    });
    follower->alsoWatch(header->parentWidget());
}
