#include "library/ui/sweep_progress.h"

#include <QProgressDialog>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

constexpr int kShowAfterMs = 400;

}  // namespace

SweepProgress sweepProgressDialog(QWidget* parent, const QString& label) {
    auto dialog = std::make_shared<std::unique_ptr<QProgressDialog>>();
    return [dialog, parent, label](int done, int total) {
        if (!*dialog) {
            *dialog = std::make_unique<QProgressDialog>(label, u"Отмена"_s, 0, total, parent);
            QProgressDialog& d = **dialog;
            d.setObjectName(u"SweepProgress"_s);
            d.setWindowTitle(u"Marvolin"_s);
            // Modal, so the sweep's steps let the window repaint and the cancel button work.
            d.setWindowModality(Qt::WindowModal);
            d.setMinimumDuration(kShowAfterMs);
        }
        // Reaching the end resets the dialog and forgets a cancel, so a cancel is looked at first.
        if ((*dialog)->wasCanceled())
            return false;
        (*dialog)->setValue(done);
        return !(*dialog)->wasCanceled();
    };
}
