/*
 * Turns the key text into raw Ed25519 public key bytes once, at construction, and checks a build's
 * detached signature against them with libsodium. A key that does not parse leaves the stored key
 * empty, so verify then returns false rather than throwing.
 */
#include "update/BuildVerifier.h"

#include <sodium.h>

#include <cctype>
#include <stdexcept>

namespace {

void initSodium()
{
    // The static runs sodium_init only on the first verify; a failed status is kept, so every
    // later verify throws again.
    static const int status = sodium_init();
    if (status < 0)
        throw std::runtime_error("cannot initialise libsodium");
}

} // namespace

BuildVerifier::BuildVerifier(const QString& publicKeyText)
    : m_publicKey(parsePublicKey(publicKeyText))
{
}

QByteArray BuildVerifier::parsePublicKey(const QString& text)
{
    const QByteArray trimmed = text.trimmed().toLatin1();
    QByteArray key;
    // Only exactly 64 characters are read as hex, and any other length as base64; 64 characters
    // holding a non-hex digit give an empty key.
    if (trimmed.size() == 2 * crypto_sign_PUBLICKEYBYTES) {
        bool hexOnly = true;
        for (char c : trimmed)
            hexOnly = hexOnly && std::isxdigit(static_cast<unsigned char>(c));
        if (hexOnly)
            key = QByteArray::fromHex(trimmed);
    } else {
        const auto decoded =
            QByteArray::fromBase64Encoding(trimmed, QByteArray::AbortOnBase64DecodingErrors);
        if (decoded)
            key = *decoded;
    }
    if (key.size() != crypto_sign_PUBLICKEYBYTES)
        return {};
    return key;
}

bool BuildVerifier::verify(const QByteArray& build, const QByteArray& signature) const
{
    initSodium();
    if (!hasValidKey() || signature.size() != crypto_sign_BYTES)
        return false;
    return crypto_sign_verify_detached(
               reinterpret_cast<const unsigned char*>(signature.constData()),
               reinterpret_cast<const unsigned char*>(build.constData()),
               static_cast<unsigned long long>(build.size()),
               reinterpret_cast<const unsigned char*>(m_publicKey.constData())) == 0;
}
