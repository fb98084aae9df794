#include "services/ui/font_fit.h"

#include <QEvent>
#include <QFontMetrics>
#include <QHeaderView>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace {

// The laid-out widths were measured at this size.
constexpr int kDesignPointSize = 8;

class FontFollower : public QObject {
public:
    FontFollower(QWidget* widget, std::function<void()> fit) : QObject(widget), m_fit(std::move(fit)) {
        widget->installEventFilter(this);
        m_fit();
    }
    void alsoWatch(QWidget* widget) { widget->installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Measured once the widget itself has taken the change in, and once for a burst of changes.
        if ((event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) && !m_pending) {
            m_pending = true;
            QTimer::singleShot(0, this, [this] {
                m_pending = false;
                m_fit();
            });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> m_fit;
    bool m_pending = false;
};

}  // namespace

void fitToFont(QWidget* widget, std::function<void()> fit) {
    new FontFollower(widget, std::move(fit));
}

void fitColumns(QHeaderView* header, QList<int> widths) {
    // After the first fit a change only widens, so columns the operator widened stay as they are.
    auto* follower = new FontFollower(header, [header, widths, first = true]() mutable {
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
            header->resizeSection(section, first ? fitted : std::max(fitted, header->sectionSize(section)));
        }
        first = false;
    });
    follower->alsoWatch(header->parentWidget());
}
