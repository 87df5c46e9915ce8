#pragma once

// Builds what a release puts on the update server: key pairs, signatures, zip archives, and
// small shell scripts that stand in for the program's executable.

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QPair>
#include <QString>

#include <sodium.h>
#include <zip.h>

#include <stdexcept>

namespace UpdateFixtures {

struct KeyPair
{
    QByteArray publicKey;
    QByteArray secretKey;

    static KeyPair generate()
    {
        if (sodium_init() < 0)
            throw std::runtime_error("sodium_init");
        KeyPair pair;
        pair.publicKey.resize(crypto_sign_PUBLICKEYBYTES);
        pair.secretKey.resize(crypto_sign_SECRETKEYBYTES);
        crypto_sign_keypair(reinterpret_cast<unsigned char*>(pair.publicKey.data()),
                            reinterpret_cast<unsigned char*>(pair.secretKey.data()));
        return pair;
    }

    QString publicText() const { return QString::fromLatin1(publicKey.toBase64()); }

    QByteArray sign(const QByteArray& data) const
    {
        QByteArray signature(crypto_sign_BYTES, '\0');
        crypto_sign_detached(reinterpret_cast<unsigned char*>(signature.data()), nullptr,
                             reinterpret_cast<const unsigned char*>(data.constData()),
                             static_cast<unsigned long long>(data.size()),
                             reinterpret_cast<const unsigned char*>(secretKey.constData()));
        return signature;
    }
};

using Entries = QList<QPair<QString, QByteArray>>;

// A zip archive in memory holding the entries in order, deflated.
inline QByteArray makeZip(const Entries& entries)
{
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
    zip_t* archive = zip_open_from_source(buffer, ZIP_TRUNCATE, &error);
    if (!archive)
        throw std::runtime_error("zip_open_from_source");
    zip_source_keep(buffer);
    for (const auto& [name, data] : entries) {
        zip_source_t* source =
            zip_source_buffer(archive, data.constData(), zip_uint64_t(data.size()), 0);
        if (zip_file_add(archive, name.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8) < 0)
            throw std::runtime_error(zip_strerror(archive));
    }
    if (zip_close(archive) != 0)
        throw std::runtime_error("zip_close");

    zip_stat_t stat;
    zip_source_stat(buffer, &stat);
    QByteArray result(qsizetype(stat.size), '\0');
    zip_source_open(buffer);
    zip_source_read(buffer, result.data(), stat.size);
    zip_source_close(buffer);
    zip_source_free(buffer);
    return result;
}

// A build that, when started, writes its tag to "started" in its working directory.
// The comment block makes it large enough to be written in several pieces.
inline QByteArray scriptBuild(const QByteArray& tag)
{
    return "#!/bin/sh\necho " + tag + " > started\n" + QByteArray(64 * 1024, '#') + "\n";
}

inline void writeExecutable(const QString& path, const QByteArray& content)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(content) != content.size())
        throw std::runtime_error("cannot write the executable");
    file.close();
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                        QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
}

inline QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace UpdateFixtures
