/*
 * Shows an import job's progress as a non-modal dialog that hides when the job reports finished.
 * Cancelling the dialog calls the job's cancel.
 */
#include "library/ui/import_progress.h"

#include "library/library_import.h"

using namespace Qt::StringLiterals;

ImportProgress::ImportProgress(ImportJob& job, QWidget* parent) : QProgressDialog(parent) {
    setObjectName(u"ImportProgress"_s);
    setWindowTitle(u"Marvolin"_s);
    setWindowModality(Qt::NonModal);
    setCancelButtonText(u"Отмена"_s);
    setMinimumDuration(500);
    // Without auto-reset, reaching the maximum does not end the dialog; only the job's finished
    // signal does.
    setAutoReset(false);
    // The window goes when the import ends; the closing message says what was left out.
    setAutoClose(true);
    // With auto-close on, reset hides the dialog until the job's first progress report.
    reset();
    connect(&job, &ImportJob::progress, this, [this](int done, int total) {
        setMaximum(total);
        setValue(done);
        setLabelText(u"Добавление файлов в базу данных: "_s + QString::number(done) + u" из "_s +
                     QString::number(total));
    });
    connect(&job, &ImportJob::finished, this, [this] { reset(); });
    connect(this, &QProgressDialog::canceled, &job, &ImportJob::cancel);
}
