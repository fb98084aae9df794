// Texts that change every second leave the window's layout alone.
#include <QBoxLayout>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

#include "services/ui/ticking_text.h"

using namespace Qt::StringLiterals;

namespace {

// Counts LayoutRequest events that reach the watched object and lets every event through. The test
// uses the count to show whether a text change made the layout recompute.
class LayoutRequests : public QObject {
public:
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        count += event->type() == QEvent::LayoutRequest ? 1 : 0;
        return false;
    }
};

}  // namespace

TEST(TickingText, TextsThatFitCostNoLayoutAndAWiderOneWidensTheLabel) {
    QWidget window;
    auto* layout = new QHBoxLayout(&window);
    auto* label = new QLabel;
    // The 40-pixel minimum leaves room for short times such as 0:01, so texts of the same length
    // fit without growing the label.
    label->setMinimumWidth(40);
    layout->addWidget(label);
    layout->addStretch();
    window.show();
    setTickingText(*label, u"0:01"_s);
    QCoreApplication::processEvents();
    ASSERT_GE(label->width(), 40) << "never under its minimum";

    // The filter is installed only after the first text has settled, so the first layout pass is
    // not counted.
    LayoutRequests requests;
    window.installEventFilter(&requests);
    for (const QString& text : {u"0:02"_s, u"0:03"_s, u"0:04"_s}) {
        setTickingText(*label, text);
        QCoreApplication::processEvents();
        EXPECT_EQ(label->text(), text);
    }
    EXPECT_EQ(requests.count, 0);

    const QString wide = u"Продолжительность вещания: 10:00:00"_s;
    setTickingText(*label, wide);
    QCoreApplication::processEvents();
    EXPECT_GE(label->width(), label->fontMetrics().horizontalAdvance(wide)) << "the whole text shows";
    const int widened = label->width();
    setTickingText(*label, u"0:05"_s);
    QCoreApplication::processEvents();
    EXPECT_EQ(label->width(), widened) << "a shorter text keeps the width, so the next long one costs nothing";
}
