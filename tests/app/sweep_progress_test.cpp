/*
 * Checks that the progress callback returned by sweepProgressDialog creates its dialog only on the
 * first call, passes each position and maximum to it, and returns false once the dialog is
 * cancelled. It also checks that the dialog is removed when the callback goes away.
 */
#include "library/ui/sweep_progress.h"

#include <QProgressDialog>
#include <QWidget>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

TEST(SweepProgress, TheDialogFollowsTheSweepAndItsCancelStopsIt) {
    QWidget window;
    {
        // The inner scope ends the callback's life before the final check on the window.
        const SweepProgress progress = sweepProgressDialog(&window, u"Удаление несуществующих файлов"_s);
        EXPECT_FALSE(window.findChild<QProgressDialog*>()) << "made only when the sweep begins";
        EXPECT_TRUE(progress(0, 1000));
        auto* dialog = window.findChild<QProgressDialog*>(u"SweepProgress"_s);
        ASSERT_TRUE(dialog);
        EXPECT_EQ(dialog->labelText(), u"Удаление несуществующих файлов"_s);
        EXPECT_EQ(dialog->maximum(), 1000);
        EXPECT_TRUE(progress(512, 1000));
        EXPECT_EQ(dialog->value(), 512);
        dialog->cancel();
        EXPECT_FALSE(progress(1000, 1000)) << "Отмена stops the sweep";
    }
    EXPECT_FALSE(window.findChild<QProgressDialog*>()) << "the dialog goes with the sweep";
}

}  // namespace
