/*
 * Shows a non-modal progress window that follows the analysis' progress and finished signals;
 * cancelling the window calls the analysis' cancel.
 */
#include "library/ui/loudness_progress.h"

#include "library/loudness_analysis.h"

using namespace Qt::StringLiterals;

LoudnessProgress::LoudnessProgress(LoudnessAnalysis& analysis, QWidget* parent) : QProgressDialog(parent) {
    setObjectName(u"LoudnessProgress"_s);
    setWindowTitle(u"Анализ громкости"_s);
    setWindowModality(Qt::NonModal);
    setCancelButtonText(u"Отмена"_s);
    setMinimumDuration(500);
    // Only the finished signal resets the window, so reaching the maximum leaves it up until the
    // analysis ends; with auto-close on, that reset then hides it.
    setAutoReset(false);
    setAutoClose(true);
    reset();
    connect(&analysis, &LoudnessAnalysis::progress, this, [this](int done, int total) {
        // The next entry on air, measured alone ahead of its turn, needs no window.
        if (total < 2 && !isVisible())
            return;
        setMaximum(total);
        setValue(done);
        setLabelText(u"Анализ громкости: "_s + QString::number(done) + u" из "_s + QString::number(total));
    });
    connect(&analysis, &LoudnessAnalysis::finished, this, [this] { reset(); });
    connect(this, &QProgressDialog::canceled, &analysis, &LoudnessAnalysis::cancel);
}
