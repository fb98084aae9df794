#pragma once

class Options;
class QToolButton;

// The on-air panel's toggle "Автозаполнение" (`tbAutoFill`) over the option `chAutoFill`. Its hint says when the
// play mode leaves auto-fill without effect.
QToolButton* autoFillButton(Options& options);
