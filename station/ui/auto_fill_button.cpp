/*
 * Builds the checkable tool button over the auto-fill option and keeps both sides in step. The
 * button's check state and hint follow the option, and toggling the button writes the option back.
 */
#include "station/ui/auto_fill_button.h"

#include <QToolButton>

#include "services/options.h"
#include "services/ui/named_widgets.h"

using namespace Qt::StringLiterals;

QToolButton* autoFillButton(Options& options) {
    auto* button = iconButton(u"tbAutoFill"_s, u"Автозаполнение"_s, QStyle::SP_BrowserReload, true);
    // Named in its face, so the hint is free to say when the play mode leaves it without effect.
    button->setText(u"Автозаполнение"_s);
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setCheckable(true);
    // show() reads both flags afresh on each call. The hint switches to the "no effect" text
    // whenever rbPlayModeDefault is off.
    const auto show = [button, &options] {
        button->setChecked(options.flag(Opt::chAutoFill));
        const QString hint =
            options.flag(Opt::rbPlayModeDefault)
                ? u"Автозаполнение: дополнять эфир треками из библиотеки по правилам ротации"_s
                : u"Автозаполнение не действует: в режиме, где проигранные песни удаляются из списка, эфир не "
                  u"дополняется"_s;
        button->setToolTip(hint);
        button->setAccessibleDescription(hint);
    };
    show();
    // Only changes to the auto-fill flag or to either play-mode flag repaint the button. A
    // setChecked that changes the state emits toggled, which sets the option to the value it
    // already holds.
    QObject::connect(&options, &Options::changed, button, [show](Opt id) {
        if (id == Opt::chAutoFill || id == Opt::rbPlayModeDefault || id == Opt::rbPlayModeRemovePrev)
            show();
    });
    QObject::connect(button, &QToolButton::toggled, &options,
                     [&options](bool on) { options.setFlag(Opt::chAutoFill, on); });
    return button;
}
