#pragma once

#include <QByteArray>
#include <QString>

// Text stored in 8-bit form by other programs (ID3v1 fields, ISO-8859-1 tag frames): UTF-8 when the bytes are
// valid UTF-8 (some taggers store it there), otherwise Windows-1251, the code page of the operators' files.
QString decodeEightBitText(const QByteArray& bytes);
