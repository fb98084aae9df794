#pragma once

#include <QString>

#include "library/library_maintenance.h"

class QWidget;

// Progress of a sweep in a window-modal dialog that appears when the sweep takes longer than a moment; its
// "Отмена" stops the sweep. The dialog goes with the last copy of the returned function.
SweepProgress sweepProgressDialog(QWidget* parent, const QString& label);
