#pragma once

#include <QWidget>

// A vertical LED meter: lit segments from the bottom up to the value (0 to 100), green, then yellow, then red.
class LedBar : public QWidget {
    Q_OBJECT
public:
    explicit LedBar(const QString& name, QWidget* parent = nullptr);

    int value() const { return m_value; }
    void setValue(int value);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_value = 0;
};
