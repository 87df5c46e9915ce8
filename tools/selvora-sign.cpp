// Release signing: makes the key pair, signs a build and packs it for the update server.
//
//   selvora-sign keygen PUBLIC_FILE SECRET_FILE
//   selvora-sign sign SECRET_FILE EXECUTABLE           writes EXECUTABLE.sig
//   selvora-sign verify PUBLIC_FILE EXECUTABLE         checks EXECUTABLE.sig
//   selvora-sign pack SECRET_FILE EXECUTABLE ARCHIVE   signs and writes the update archive
//
// Keys are base64 text. The public key is what the program's public key setting holds.

#include "update/BuildVerifier.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <sodium.h>
#include <zip.h>

#include <cstdio>
#include <memory>
#include <stdexcept>

namespace {

// Reads the whole file; an open failure becomes std::runtime_error carrying the path and Qt's
// error text.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error(
            QStringLiteral("%1: %2").arg(path, file.errorString()).toStdString());
    return file.readAll();
}

// NewOnly makes the open fail when the path already exists, so an existing key is never
// overwritten, and the permissions apply to the file it creates.
void writeNewFile(const QString& path, const QByteArray& data, QFile::Permissions permissions)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly, permissions) ||
        file.write(data) != data.size() || !file.flush())
        throw std::runtime_error(
            QStringLiteral("%1: %2").arg(path, file.errorString()).toStdString());
}

// Truncates and replaces, so signing the same build again rewrites its .sig.
void writeFile(const QString& path, const QByteArray& data)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(data) != data.size() ||
        !file.flush())
        throw std::runtime_error(
            QStringLiteral("%1: %2").arg(path, file.errorString()).toStdString());
}

// Trims the trailing newline that keygen writes, rejects any base64 error, and requires exactly
// crypto_sign_SECRETKEYBYTES (64) decoded bytes.
QByteArray readSecretKey(const QString& path)
{
    const auto key = QByteArray::fromBase64Encoding(readFile(path).trimmed(),
                                                    QByteArray::AbortOnBase64DecodingErrors);
    if (!key || key.decoded.size() != crypto_sign_SECRETKEYBYTES)
        throw std::runtime_error(QStringLiteral("%1: not a secret key").arg(path).toStdString());
    return key.decoded;
}

// A detached signature of crypto_sign_BYTES (64) over the whole build; the length output is null
// because the size is fixed.
QByteArray signBuild(const QByteArray& secretKey, const QByteArray& build)
{
    QByteArray signature(crypto_sign_BYTES, '\0');
    crypto_sign_detached(reinterpret_cast<unsigned char*>(signature.data()), nullptr,
                         reinterpret_cast<const unsigned char*>(build.constData()),
                         static_cast<unsigned long long>(build.size()),
                         reinterpret_cast<const unsigned char*>(secretKey.constData()));
    return signature;
}

// The secret file is written first and is owner-only; if it already exists the throw happens
// before any public file is made.
void keygen(const QString& publicPath, const QString& secretPath)
{
    unsigned char publicKey[crypto_sign_PUBLICKEYBYTES];
    unsigned char secretKey[crypto_sign_SECRETKEYBYTES];
    crypto_sign_keypair(publicKey, secretKey);
    QByteArray secretText =
        QByteArray(reinterpret_cast<const char*>(secretKey), sizeof secretKey).toBase64() + '\n';
    sodium_memzero(secretKey, sizeof secretKey);
    writeNewFile(secretPath, secretText, QFile::ReadOwner | QFile::WriteOwner);
    // The base64 copy holds the secret too and is wiped like the raw key.
    sodium_memzero(secretText.data(), secretText.size());
    writeNewFile(publicPath,
                 QByteArray(reinterpret_cast<const char*>(publicKey), sizeof publicKey).toBase64() +
                     '\n',
                 QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
}

void sign(const QString& secretPath, const QString& executable)
{
    writeFile(executable + QStringLiteral(".sig"),
              signBuild(readSecretKey(secretPath), readFile(executable)));
}

// hasValidKey is checked first, so a bad key file gives an error rather than a false mismatch; a
// missing .sig file throws from readFile.
bool verify(const QString& publicPath, const QString& executable)
{
    const BuildVerifier verifier(QString::fromLatin1(readFile(publicPath)));
    if (!verifier.hasValidKey())
        throw std::runtime_error(
            QStringLiteral("%1: not a public key").arg(publicPath).toStdString());
    return verifier.verify(readFile(executable), readFile(executable + QStringLiteral(".sig")));
}

// unique_ptr deleter: any throw before zip_close discards the archive instead of writing it.
struct ArchiveDiscarder
{
    void operator()(zip_t* archive) const { zip_discard(archive); }
};

// The buffer is not copied (free flag 0); the data is read only when zip_close writes the archive.
void addEntry(zip_t* archive, const QString& name, const QByteArray& data)
{
    // The buffer must outlive zip_close; the callers keep it alive.
    zip_source_t* source =
        zip_source_buffer(archive, data.constData(), zip_uint64_t(data.size()), 0);
    // Entry names are UTF-8 and flagged as such; a source that was not added is freed here.
    if (!source || zip_file_add(archive, name.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8) < 0) {
        zip_source_free(source);
        throw std::runtime_error(zip_strerror(archive));
    }
}

void pack(const QString& secretPath, const QString& executable, const QString& archivePath)
{
    const QByteArray build = readFile(executable);
    const QByteArray signature = signBuild(readSecretKey(secretPath), build);
    // Entries are named by the file name only, so both land at the archive's top level.
    const QString name = QFileInfo(executable).fileName();

    int error = 0;
    std::unique_ptr<zip_t, ArchiveDiscarder> archive(
        zip_open(QFile::encodeName(archivePath).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error));
    if (!archive) {
        zip_error_t zipError;
        zip_error_init_with_code(&zipError, error);
        const std::string text = zip_error_strerror(&zipError);
        zip_error_fini(&zipError);
        throw std::runtime_error(text);
    }
    addEntry(archive.get(), name, build);
    addEntry(archive.get(), name + QStringLiteral(".sig"), signature);
    // build and signature are still alive here, which the buffer sources require.
    if (zip_close(archive.get()) != 0)
        throw std::runtime_error(zip_strerror(archive.get()));
    // zip_close has already freed the archive on success, so ownership is dropped to keep the
    // deleter from discarding it again.
    archive.release();
}

int usage()
{
    std::fputs("usage: selvora-sign keygen PUBLIC_FILE SECRET_FILE\n"
               "       selvora-sign sign SECRET_FILE EXECUTABLE\n"
               "       selvora-sign verify PUBLIC_FILE EXECUTABLE\n"
               "       selvora-sign pack SECRET_FILE EXECUTABLE ARCHIVE\n",
               stderr);
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    // libsodium must be initialised before keygen or signing; a negative result means it cannot be
    // used.
    if (sodium_init() < 0) {
        std::fputs("selvora-sign: cannot initialise libsodium\n", stderr);
        return 1;
    }
    if (argc < 2)
        return usage();
    const QByteArray command = argv[1];
    // Turns locale-encoded arguments into QString paths.
    auto arg = [&](int i) { return QFile::decodeName(argv[i]); };
    try {
        // argc includes the program name, so keygen's two paths need argc 4.
        if (command == "keygen" && argc == 4) {
            keygen(arg(2), arg(3));
        } else if (command == "sign" && argc == 4) {
            sign(arg(2), arg(3));
        } else if (command == "verify" && argc == 4) {
            // A mismatch exits 1 without an exception; unreadable files throw and also end in exit
            // 1.
            if (!verify(arg(2), arg(3))) {
                std::fputs("selvora-sign: signature does NOT match\n", stderr);
                return 1;
            }
            std::puts("signature is valid");
        } else if (command == "pack" && argc == 5) {
            pack(arg(2), arg(3), arg(4));
        } else {
            // A known command with the wrong argument count falls through to usage and exit code
            // 2.
            return usage();
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "selvora-sign: %s\n", e.what());
        return 1;
    }
    return 0;
}
