#pragma once

#include <QProgressDialog>

class ImportJob;

// Shows a running import's progress ("files done of how many") without blocking the window; cancelling stops
// the import after the file in hand.
class ImportProgress : public QProgressDialog {
    Q_OBJECT
public:
    ImportProgress(ImportJob& job, QWidget* parent);
};
