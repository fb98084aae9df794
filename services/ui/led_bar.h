#pragma once

#include <QWidget>

// An LED meter from 0 to 100 in 48 segments filling to the right: lime below 80, yellow from 80, red from 95.
// Accessibility tools read its value.
class LedBar : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSegments = 48;

    explicit LedBar(const QString& name, const QString& accessibleName, QWidget* parent = nullptr);

    int value() const { return m_value; }
    void setValue(int value);
    // Segments lit for a value.
    static int litSegments(int value);
    // The colour of a lit segment.
    static QColor segmentColour(int segment);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_value = 0;
};
