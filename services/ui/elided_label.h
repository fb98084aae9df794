#pragma once

#include "services/ui/clickable_label.h"

// A one-line label for texts that can be long (track names): it never asks for more width than a few
// characters, shows what fits with "…" at the end, and keeps the whole text for text() and screen readers. Like
// any clickable label it reports clicks; one that does nothing on a click takes no focus.
class ElidedLabel : public ClickableLabel {
    Q_OBJECT
public:
    explicit ElidedLabel(const QString& text = {}, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};
