#include "services/ui/background_click.h"

#include <QEvent>
#include <QMouseEvent>
#include <QWidget>

namespace {

class BackgroundClick : public QObject {
public:
    BackgroundClick(QWidget* panel, std::function<void()> clicked) : QObject(panel), m_clicked(std::move(clicked)) {
        panel->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::MouseButtonRelease)
            return false;
        const auto* mouse = static_cast<QMouseEvent*>(event);
        // Only the panel's own room: not a control, nor a part with its own clicks that passed this one on.
        if (mouse->button() == Qt::LeftButton && !static_cast<QWidget*>(watched)->childAt(mouse->position().toPoint()))
            m_clicked();
        return false;
    }

private:
    std::function<void()> m_clicked;
};

}  // namespace

void onBackgroundClick(QWidget* panel, std::function<void()> clicked) {
    new BackgroundClick(panel, std::move(clicked));
}
