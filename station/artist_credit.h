#pragma once

#include <QString>
#include <QStringList>

// A name as the rotation rules compare it: lower case, ё as е, blanks squeezed.
QString foldedName(const QString& name);

// Each artist a credit names ("A feat. B", "A ft. B", "A & B", "A, B", "A и B", "A x B"), folded and without
// repeats; an empty credit names none.
QStringList creditedArtists(const QString& credit);
