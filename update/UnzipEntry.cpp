#include "update/UnzipEntry.h"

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

std::runtime_error zipError(zip_error_t* error)
{
    std::runtime_error result(zip_error_strerror(error));
    zip_error_fini(error);
    return result;
}

char foldLatin(char c)
{
    return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
}

bool sameName(const char* stored, const QByteArray& wanted)
{
    qsizetype i = 0;
    for (; stored[i] != '\0'; ++i) {
        if (i >= wanted.size() || foldLatin(stored[i]) != foldLatin(wanted[i]))
            return false;
    }
    return i == wanted.size();
}

std::unique_ptr<zip_t, ArchiveCloser> openArchive(const QByteArray& data)
{
    zip_error_t error;
    zip_error_init(&error);
    // The source reads the caller's bytes in place; the archive is only ever read.
    std::unique_ptr<zip_source_t, SourceFreer> source(
        zip_source_buffer_create(data.constData(), zip_uint64_t(data.size()), 0, &error));
    if (!source)
        throw zipError(&error);
    std::unique_ptr<zip_t, ArchiveCloser> archive(
        zip_open_from_source(source.get(), ZIP_RDONLY, &error));
    if (!archive)
        throw zipError(&error);
    source.release(); // now owned by the archive
    zip_error_fini(&error);
    return archive;
}

QByteArray readEntry(zip_t* archive, zip_uint64_t index)
{
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat_index(archive, index, 0, &stat) != 0 || !(stat.valid & ZIP_STAT_SIZE))
        throw std::runtime_error(zip_strerror(archive));
    std::unique_ptr<zip_file_t, EntryCloser> entry(zip_fopen_index(archive, index, 0));
    if (!entry)
        throw std::runtime_error(zip_strerror(archive));

    QByteArray content;
    content.resize(qsizetype(stat.size));
    zip_int64_t done = 0;
    while (done < zip_int64_t(stat.size)) {
        const zip_int64_t got =
            zip_fread(entry.get(), content.data() + done, stat.size - zip_uint64_t(done));
        if (got < 0)
            throw std::runtime_error(zip_file_strerror(entry.get()));
        if (got == 0)
            throw std::runtime_error("archive entry is shorter than its stored size");
        done += got;
    }
    // A final read drives the checksum test of the entry.
    char extra;
    if (zip_fread(entry.get(), &extra, 1) != 0)
        throw std::runtime_error(zip_file_strerror(entry.get()));
    return content;
}

} // namespace

void UnzipEntry(const QByteArray& archive, QByteArray& output, const QString& entryName)
{
    output.clear();
    // Holds the bytes for as long as the archive reads them, whatever the caller does meanwhile.
    const QByteArray data = archive;
    const auto zip = openArchive(data);
    const QByteArray wanted = entryName.toUtf8();
    const zip_int64_t count = zip_get_num_entries(zip.get(), 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        const char* name = zip_get_name(zip.get(), zip_uint64_t(i), ZIP_FL_ENC_GUESS);
        if (name && sameName(name, wanted)) {
            output = readEntry(zip.get(), zip_uint64_t(i));
            return;
        }
    }
}
