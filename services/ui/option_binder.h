#pragma once

class QWidget;
class Options;

// Binds every control below `root` whose object name is an option's key to that option: the control shows the
// option's value and writes each change of the user's straight back, and follows changes made elsewhere.
// Supported controls: line edit (text), spin box and slider (integer), combo box and list widget (item index,
// or colour swatches for colours), check box (flag), radio button (radio), plain-text edit (memo).
void bindOptionControls(QWidget* root, Options& options);
