/*
 * Opens a zip file read-only through libzip, walks its entries in index order, and copies the
 * first entry whose name matches into a QIODevice, inflating it in 64 KiB pieces. Each libzip
 * handle sits in a unique_ptr whose deleter makes the matching release call, so a throw at any
 * step frees whatever is open. The archive is discarded, not written back. Faults in the archive
 * become UpdateError NoBuild, and entries past the cap become TooLarge.
 */
#include "update/UnzipEntry.h"

#include "update/UpdateResult.h"

#include <QByteArray>
#include <QFile>

#include <zip.h>

#include <memory>
#include <stdexcept>
#include <string>

namespace {

struct ArchiveCloser
{
    void operator()(zip_t* archive) const { zip_discard(archive); }
};
struct EntryCloser
{
    void operator()(zip_file_t* entry) const { zip_fclose(entry); }
};
struct SourceFreer
{
    void operator()(zip_source_t* source) const { zip_source_free(source); }
};

// The archive's own faults: what the server sent is no usable build.
UpdateError badArchive(const std::string& what)
{
    return UpdateError(UpdateResult::NoBuild, what);
}

UpdateError zipError(zip_error_t* error)
{
    // The message is copied into the exception before zip_error_fini releases the error's text.
    UpdateError result = badArchive(zip_error_strerror(error));
    zip_error_fini(error);
    return result;
}

char foldLatin(char c)
{
    return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
}

// Both names must end together: "A.EXE" matches "a.exe", but "a.exe.sig" and "a.ex" do not.
bool sameName(const char* stored, const QByteArray& wanted)
{
    qsizetype i = 0;
    for (; stored[i] != '\0'; ++i) {
        if (i >= wanted.size() || foldLatin(stored[i]) != foldLatin(wanted[i]))
            return false;
    }
    return i == wanted.size();
}

std::unique_ptr<zip_t, ArchiveCloser> openArchive(const QString& path)
{
    zip_error_t error;
    zip_error_init(&error);
    std::unique_ptr<zip_source_t, SourceFreer> source(
        // -1: to the end of the file.
        zip_source_file_create(QFile::encodeName(path).constData(), 0, -1, &error));
    if (!source)
        throw zipError(&error);
    std::unique_ptr<zip_t, ArchiveCloser> archive(
        zip_open_from_source(source.get(), ZIP_RDONLY, &error));
    if (!archive)
        throw zipError(&error);
    // The archive owns the source only once the open succeeds; on failure the unique_ptr still
    // frees it.
    source.release(); // now owned by the archive
    zip_error_fini(&error);
    return archive;
}

UpdateError tooLarge(qint64 maxSize)
{
    return UpdateError(
        UpdateResult::TooLarge,
        QStringLiteral("archive entry is larger than %1 bytes").arg(maxSize).toStdString());
}

void copyEntry(zip_t* archive, zip_uint64_t index, QIODevice& output, qint64 maxSize)
{
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat_index(archive, index, 0, &stat) != 0 || !(stat.valid & ZIP_STAT_SIZE))
        throw badArchive(zip_strerror(archive));
    // The stored size is refused before anything is opened or written.
    if (stat.size > zip_uint64_t(maxSize))
        throw tooLarge(maxSize);
    std::unique_ptr<zip_file_t, EntryCloser> entry(zip_fopen_index(archive, index, 0));
    if (!entry)
        throw badArchive(zip_strerror(archive));

    // The stored size is only a claim, within the cap: the bytes are counted as they inflate.
    char buffer[64 * 1024];
    qint64 done = 0;
    for (;;) {
        const zip_int64_t got = zip_fread(entry.get(), buffer, sizeof buffer);
        if (got < 0)
            throw badArchive(zip_file_strerror(entry.get()));
        if (got == 0)
            break;
        // The test runs before the write, so output never gets more than the stored size, which is
        // already at most maxSize. done never exceeds stat.size, so the subtraction cannot wrap.
        if (zip_uint64_t(got) > stat.size - zip_uint64_t(done))
            throw badArchive("archive entry inflates beyond its stored size");
        if (output.write(buffer, got) != got)
            throw std::runtime_error(QStringLiteral("cannot store the archive entry: %1")
                                         .arg(output.errorString())
                                         .toStdString());
        done += got;
    }
    // This catches an entry that inflates to fewer bytes than it claims.
    if (zip_uint64_t(done) != stat.size)
        throw badArchive("archive entry does not match its stored size");
}

} // namespace

bool UnzipEntry(const QString& archivePath, QIODevice& output, const QString& entryName,
                qint64 maxSize)
{
    const auto zip = openArchive(archivePath);
    const QByteArray wanted = entryName.toUtf8();
    const zip_int64_t count = zip_get_num_entries(zip.get(), 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        // Names with no readable encoding come back null and are skipped.
        const char* name = zip_get_name(zip.get(), zip_uint64_t(i), ZIP_FL_ENC_GUESS);
        if (name && sameName(name, wanted)) {
            copyEntry(zip.get(), zip_uint64_t(i), output, maxSize);
            // The first matching index wins; a later entry with the same name is never read.
            return true;
        }
    }
    return false;
}
