/*
 * Password hashing and secret comparison on OpenSSL. hashPassword draws a fresh salt and formats
 * the PBKDF2 result together with its parameters. passwordMatches parses that string back, derives
 * again with the stored salt and iteration count, and compares in constant time. randomToken and
 * sameSecret use the same random source and comparison for other secrets.
 */
#include "services/secrets.h"

#include <QStringList>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <stdexcept>

using namespace Qt::StringLiterals;

namespace {

// Costs tens of milliseconds a check: slow for guessing, quick enough for a login.
constexpr int kIterations = 120000;
constexpr int kSaltBytes = 16;
constexpr int kHashBytes = 32;
// Upper bound on an iteration count read from a stored hash, so an edited settings file cannot
// make a single check run for minutes.
constexpr int kMostIterations = 10000000;

QByteArray randomBytes(int count) {
    QByteArray bytes(count, '\0');
    // Failure throws instead of returning zeros, so no salt or token is ever made from predictable
    // bytes.
    if (RAND_bytes(reinterpret_cast<unsigned char*>(bytes.data()), count) != 1)
        throw std::runtime_error("no secure random bytes");
    return bytes;
}

QByteArray derive(const QByteArray& password, const QByteArray& salt, int iterations) {
    QByteArray hash(kHashBytes, '\0');
    if (PKCS5_PBKDF2_HMAC(password.constData(), static_cast<int>(password.size()),
                          reinterpret_cast<const unsigned char*>(salt.constData()), static_cast<int>(salt.size()),
                          iterations, EVP_sha256(), kHashBytes, reinterpret_cast<unsigned char*>(hash.data())) != 1)
        return {};
    return hash;
}

}  // namespace

QString hashPassword(const QString& password) {
    const QByteArray salt = randomBytes(kSaltBytes);
    // With these constants the string is "pbkdf2-sha256$120000$", then 24 Base64 characters of
    // salt, a "$" and 44 characters of hash.
    return u"pbkdf2-sha256$"_s + QString::number(kIterations) + u'$' + QString::fromLatin1(salt.toBase64()) + u'$' +
           QString::fromLatin1(derive(password.toUtf8(), salt, kIterations).toBase64());
}

bool passwordMatches(const QString& password, const QString& stored) {
    const QStringList parts = stored.split(u'$');
    if (parts.size() != 4 || parts[0] != u"pbkdf2-sha256"_s)
        return false;
    bool number = false;
    const int iterations = parts[1].toInt(&number);
    const QByteArray salt = QByteArray::fromBase64(parts[2].toLatin1());
    const QByteArray expected = QByteArray::fromBase64(parts[3].toLatin1());
    // Checked before deriving: an unreadable count, one outside 1..kMostIterations, an empty salt
    // or a hash of the wrong length fails without running PBKDF2.
    if (!number || iterations < 1 || iterations > kMostIterations || salt.isEmpty() || expected.size() != kHashBytes)
        return false;
    const QByteArray hash = derive(password.toUtf8(), salt, iterations);
    return hash.size() == kHashBytes && CRYPTO_memcmp(hash.constData(), expected.constData(), kHashBytes) == 0;
}

QByteArray randomToken(int bytes) {
    return randomBytes(bytes).toHex();
}

bool sameSecret(const QByteArray& a, const QByteArray& b) {
    // The lengths are compared openly; only the contents are compared in constant time.
    return a.size() == b.size() && CRYPTO_memcmp(a.constData(), b.constData(), static_cast<size_t>(a.size())) == 0;
}
