#pragma once

class QLabel;
class QString;

// Text that changes every second (a clock, a position). A label's new text makes the whole window lay itself out
// again, unless the label's size is fixed: so the label takes a fixed size, the widest its texts have needed so
// far (and never under its minimum), and a text that fits costs only the label's own repaint.
void setTickingText(QLabel& label, const QString& text);
