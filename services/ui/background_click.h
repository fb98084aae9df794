#pragma once

#include <functional>

class QWidget;

// Calls `clicked` when the left button is released over the panel's own room, where none of its parts is.
void onBackgroundClick(QWidget* panel, std::function<void()> clicked);
