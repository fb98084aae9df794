#pragma once

#include <QProgressDialog>

class ImportJob;

// Shows a running import's progress ("files done of how many") without blocking the window and closes when the
// import ends; cancelling stops the import after the file in hand.
class ImportProgress : public QProgressDialog {
    Q_OBJECT
public:
    ImportProgress(ImportJob& job, QWidget* parent);
};
