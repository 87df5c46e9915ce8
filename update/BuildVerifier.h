#pragma once

#include <QByteArray>
#include <QString>

// Checks a detached Ed25519 signature of a downloaded build against the release public key.
class BuildVerifier
{
  public:
    // The key as text: 64 hex digits or base64 of the 32 key bytes.
    explicit BuildVerifier(const QString& publicKeyText);

    bool hasValidKey() const { return !m_publicKey.isEmpty(); }
    bool verify(const QByteArray& build, const QByteArray& signature) const;

    // The 32 key bytes, or empty when the text is no key.
    static QByteArray parsePublicKey(const QString& text);

  private:
    QByteArray m_publicKey;
};
