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

#include <sys/stat.h>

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

inline void writeExecutable(const QString& path, const QByteArray& content, mode_t mode = 0755)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(content) != content.size())
        throw std::runtime_error("cannot write the executable");
    file.close();
    if (::chmod(QFile::encodeName(path).constData(), mode) != 0)
        throw std::runtime_error("cannot set the executable's mode");
}

// The permission bits and the inode of a file, as the file system holds them.
inline struct stat fileStatus(const QString& path)
{
    struct stat status = {};
    if (::lstat(QFile::encodeName(path).constData(), &status) != 0)
        throw std::runtime_error("cannot stat " + path.toStdString());
    return status;
}

inline int modeOf(const QString& path)
{
    return int(fileStatus(path).st_mode & 07777);
}

// Writes data to path, for functions that read a file.
inline void writeFile(const QString& path, const QByteArray& data)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(data) != data.size())
        throw std::runtime_error("cannot write " + path.toStdString());
}

// The archive with its first entry's uncompressed size rewritten in the local and the central
// header: a claim the data does not keep.
inline QByteArray withDeclaredSize(QByteArray zip, quint32 size)
{
    auto get = [&zip](qsizetype at) {
        quint32 value = 0;
        for (int i = 3; i >= 0; --i)
            value = (value << 8) | quint8(zip[at + i]);
        return value;
    };
    auto put = [&zip, size](qsizetype at) {
        for (int i = 0; i < 4; ++i)
            zip[at + i] = char((size >> (8 * i)) & 0xff);
    };
    if (!zip.startsWith("PK\x03\x04"))
        throw std::runtime_error("no local header at the start");
    put(22);
    // The end record gives where the central directory starts.
    const qsizetype end = zip.lastIndexOf("PK\x05\x06");
    if (end < 0)
        throw std::runtime_error("no end of central directory");
    const qsizetype central = qsizetype(get(end + 16));
    if (zip.mid(central, 4) != "PK\x01\x02")
        throw std::runtime_error("no central header");
    put(central + 24);
    return zip;
}

inline QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace UpdateFixtures
