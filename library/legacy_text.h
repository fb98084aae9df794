#pragma once

#include <QByteArray>
#include <QString>

// Text that tags store in 8-bit form (ID3v1 fields, ID3v2 frames marked ISO-8859-1): UTF-8 when the bytes are
// valid UTF-8 (some taggers store it there), otherwise Windows-1251, the code page of the operators' files.
QString decodeLegacyTagText(const QByteArray& bytes);

// Makes TagLib read 8-bit tag texts with decodeLegacyTagText. Once per process; safe to call again.
void installLegacyTagTextHandlers();
