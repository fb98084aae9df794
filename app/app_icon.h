#pragma once

#include <QIcon>

// The program's icon (window, tray), drawn at run time so the program needs no image files.
QIcon appIcon();
