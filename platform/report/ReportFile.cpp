/*
 * Reads and writes prepared reports in a binary form. The form is an 8-byte marker, then a
 * QDataStream with the version, page setup, title and page count, then for each page an object
 * count followed by the objects' fields. read checks the status, counts, ranges and flags it reads
 * and throws a corrupt-file error on the first that fails. save and load wrap write and read with
 * a file on disk.
 */
#include "platform/report/ReportFile.h"

#include "platform/report/ReportCancelled.h"
#include "platform/report/ReportDocumentPages.h"
#include "platform/report/ReportError.h"

#include <QDataStream>
#include <QFile>
#include <QSaveFile>

#include <cmath>

namespace {

const QByteArray kMagic("PREPRPT\x1a", 8);
// Caps the page and object counts read from a file, so a damaged count fails at once instead of
// driving a huge loop.
constexpr quint32 kMaxCount = 10'000'000;

// Bits of the single flags byte stored per object. Five bits are defined, so a stored value of 32
// or more is rejected.
enum Flag : quint8
{
    Bold = 1,
    Italic = 2,
    Underline = 4,
    Frame = 8,
    HasBackground = 16,
};

QString corrupt()
{
    return QStringLiteral("Файл подготовленного отчета поврежден");
}

// The field order here must match readObject exactly. An invalid background is stored as 0 and
// marked as absent by leaving HasBackground unset.
void writeObject(QDataStream& out, const ReportTextObject& o)
{
    quint8 flags = 0;
    flags |= o.bold ? Bold : 0;
    flags |= o.italic ? Italic : 0;
    flags |= o.underline ? Underline : 0;
    flags |= o.frame ? Frame : 0;
    flags |= o.background.isValid() ? HasBackground : 0;
    out << o.name << o.rectMm.x() << o.rectMm.y() << o.rectMm.width() << o.rectMm.height() << o.text
        << o.fontFamily << o.fontSizePt << flags << quint32(o.color.rgba())
        << quint32(o.background.isValid() ? o.background.rgba() : 0) << quint32(o.alignment)
        << quint8(o.band);
}

bool finite(std::initializer_list<double> values)
{
    for (double v : values)
        if (!std::isfinite(v) || std::abs(v) > 1e6)
            return false;
    return true;
}

ReportTextObject readObject(QDataStream& in)
{
    ReportTextObject o;
    double x = 0, y = 0, w = 0, h = 0;
    quint8 flags = 0, band = 0;
    quint32 color = 0, background = 0, alignment = 0;
    in >> o.name >> x >> y >> w >> h >> o.text >> o.fontFamily >> o.fontSizePt >> flags >> color >>
        background >> alignment >> band;
    // A short or broken stream is caught here, before any value just read is used.
    if (in.status() != QDataStream::Ok)
        throw ReportError(corrupt());
    // The band must not exceed PageHeader, and the font size must be above 0 and at most 1000.
    if (!finite({x, y, w, h, o.fontSizePt}) || w < 0 || h < 0 || !(o.fontSizePt > 0) ||
        o.fontSizePt > 1000 || band > quint8(ReportTextObject::Band::PageHeader) || flags >= 32)
        throw ReportError(corrupt());
    o.rectMm = QRectF(x, y, w, h);
    o.bold = flags & Bold;
    o.italic = flags & Italic;
    o.underline = flags & Underline;
    o.frame = flags & Frame;
    o.color = QColor::fromRgba(color);
    // Without the flag, the background is an invalid QColor, which is what writeObject was given.
    o.background = (flags & HasBackground) ? QColor::fromRgba(background) : QColor();
    o.alignment = Qt::Alignment(int(alignment));
    o.band = ReportTextObject::Band(band);
    return o;
}

} // namespace

void ReportFile::write(const ReportDocument& document, QIODevice& device)
{
    write(ReportDocumentPages(document), device);
}

void ReportFile::write(const ReportPageSource& pages, QIODevice& device,
                       const ReportProgress& progress)
{
    // The marker is written straight to the device before the stream exists, and read checks it
    // the same way.
    device.write(kMagic);
    QDataStream out(&device);
    // Fixing the stream version keeps the encoding of doubles and strings the same whatever Qt
    // version writes or reads the file.
    out.setVersion(QDataStream::Qt_6_0);
    const ReportPageSetup s = pages.setup();
    const int count = pages.pageCount();
    // Orientation is written between the paper height and the margins, and read takes the fields
    // in the same order.
    out << kVersion << s.paperSizeMm.width() << s.paperSizeMm.height() << quint8(s.orientation)
        << s.marginsMm.left() << s.marginsMm.top() << s.marginsMm.right() << s.marginsMm.bottom()
        << pages.title() << quint32(count);
    for (int i = 0; i < count; ++i) {
        // A stop throws here and leaves the device holding only part of the file.
        if (progress && !progress(i, count))
            throw ReportCancelled();
        const ReportPage page = pages.page(i);
        out << quint32(page.objects.size());
        for (const ReportTextObject& o : page.objects)
            writeObject(out, o);
    }
    if (progress)
        progress(count, count);
}

ReportDocument ReportFile::read(QIODevice& device)
{
    if (device.read(kMagic.size()) != kMagic)
        throw ReportError(QStringLiteral("Файл не является подготовленным отчетом"));
    QDataStream in(&device);
    in.setVersion(QDataStream::Qt_6_0);
    quint16 version = 0;
    in >> version;
    if (in.status() != QDataStream::Ok)
        throw ReportError(corrupt());
    // With kVersion at 1, only version 1 passes; 0 is never accepted.
    if (version == 0 || version > kVersion)
        throw ReportError(QStringLiteral("Неподдерживаемая версия файла подготовленного отчета: %1")
                              .arg(version));

    ReportDocument doc;
    double pw = 0, ph = 0, ml = 0, mt = 0, mr = 0, mb = 0;
    quint8 orientation = 0;
    quint32 pageCount = 0;
    in >> pw >> ph >> orientation >> ml >> mt >> mr >> mb >> doc.title >> pageCount;
    // Orientation must be 0 or 1, the two values of QPageLayout::Orientation.
    if (in.status() != QDataStream::Ok || orientation > 1 || pageCount > kMaxCount)
        throw ReportError(corrupt());
    doc.setup.paperSizeMm = QSizeF(pw, ph);
    doc.setup.orientation = QPageLayout::Orientation(orientation);
    doc.setup.marginsMm = QMarginsF(ml, mt, mr, mb);
    // Paper and margins are checked by the page setup itself, once all six values are in place.
    if (!doc.setup.isValid())
        throw ReportError(corrupt());

    for (quint32 p = 0; p < pageCount; ++p) {
        quint32 objectCount = 0;
        in >> objectCount;
        if (in.status() != QDataStream::Ok || objectCount > kMaxCount)
            throw ReportError(corrupt());
        ReportPage page;
        // A corrupt object partway through a page throws, and no document is returned.
        for (quint32 i = 0; i < objectCount; ++i)
            page.objects.append(readObject(in));
        doc.pages.append(std::move(page));
    }
    // Bytes left over after the last page mean the file does not match what write produces.
    if (!device.atEnd())
        throw ReportError(corrupt());
    return doc;
}

void ReportFile::save(const ReportDocument& document, const QString& path)
{
    save(ReportDocumentPages(document), path);
}

void ReportFile::save(const ReportPageSource& pages, const QString& path,
                      const ReportProgress& progress)
{
    // A file left unfinished (a failure, a cancel) is not committed: nothing replaces the old.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw ReportError(QStringLiteral("Не удалось сохранить отчет в файл %1: %2")
                              .arg(path, file.errorString()));
    // If write throws, commit is never reached and QSaveFile drops its temporary file when it goes
    // out of scope.
    write(pages, file, progress);
    if (!file.commit())
        throw ReportError(QStringLiteral("Не удалось сохранить отчет в файл %1: %2")
                              .arg(path, file.errorString()));
}

ReportDocument ReportFile::load(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw ReportError(
            QStringLiteral("Не удалось открыть файл %1: %2").arg(path, file.errorString()));
    try {
        return read(file);
    } catch (const ReportError& e) {
        // The file path is appended to any read error, so the message names the file that failed.
        throw ReportError(QStringLiteral("%1: %2").arg(e.message(), path));
    }
}
