#pragma once

#include <QByteArray>
#include <QString>

// Passwords are kept only as a salted PBKDF2-HMAC-SHA256 hash, written "pbkdf2-sha256$iterations$salt$hash"
// (salt and hash in Base64), so settings.ini never holds one that could be read back.
QString hashPassword(const QString& password);
// Whether `password` is the one `stored` was made from; false for an empty or unreadable `stored`. Takes as long
// whatever the bytes that differ.
bool passwordMatches(const QString& password, const QString& stored);

// `bytes` random bytes from the system's secure source, as lower-case hex.
QByteArray randomToken(int bytes);

// Whether two secrets are equal, in a time that does not tell where they differ.
bool sameSecret(const QByteArray& a, const QByteArray& b);
