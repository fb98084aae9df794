#pragma once

#include <QProgressDialog>

class LoudnessAnalysis;

// Shows the loudness analysis' progress ("files measured of how many") without blocking the window, once more
// than one file is being measured, and closes when it ends; cancelling drops the files not begun.
class LoudnessProgress : public QProgressDialog {
    Q_OBJECT
public:
    LoudnessProgress(LoudnessAnalysis& analysis, QWidget* parent);
};
