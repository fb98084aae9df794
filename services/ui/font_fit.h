#pragma once

#include <QList>

#include <functional>

class QHeaderView;
class QWidget;

// Sizes measured from text must follow the font: the operator's font may be larger than the one the windows were
// laid out for, and a style sheet switched on or off changes margins.

// Runs `fit` now and again whenever `widget`'s font or style changes.
void fitToFont(QWidget* widget, std::function<void()> fit);

// Gives the sections of an item view's header their laid-out widths (pixels at an 8 point font), grown in step with
// the view's font when it is larger, and never narrower than their captions need. A new font lays them out afresh;
// a change of style only widens, so a column the operator widened keeps its width. Hidden sections are left alone.
void fitColumns(QHeaderView* header, const QList<int>& widths);
