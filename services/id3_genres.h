#pragma once

#include <QStringList>

// The 126 genre names of the ID3v1 genre table, "Blues" (0) to "Dance Hall" (125), in table order.
const QStringList& id3v1Genres();
