#include "data/ParamsFile.h"

#include "platform/xml/XmlTextReader.h"
#include "platform/xml/XmlTextWriter.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cstdio>

namespace {

// Far above any real parameters file; a larger one is damage, not settings.
constexpr qint64 kMaxFileSize = 16 * 1024 * 1024;

QString tooLarge(const QString& path)
{
    return QStringLiteral("Файл %1 не прочитан: он больше %2 МБ")
        .arg(path)
        .arg(kMaxFileSize / (1024 * 1024));
}

} // namespace

QString ParamsFile::normalizedName(const QString& name)
{
    QString out = name;
    out.replace(u' ', u'_');
    return out;
}

void ParamsFile::load(const QString& path)
{
    m_path = path;
    m_root.clear();
    m_problems.clear();
    m_restoredFromBackup = false;

    if (QFileInfo::exists(path)) {
        readFile(path);
    } else if (QFileInfo::exists(backupPath())) {
        // The file went missing between rotation and write (or by hand): the backup is the
        // newest content there is.
        m_restoredFromBackup = true;
        readFile(backupPath());
        m_root.setName(rootName());
        save();
    } else {
        m_root.setName(rootName());
        save();
    }
    m_root.setName(rootName());
}

void ParamsFile::readFile(const QString& path)
{
    // Checked before opening: a FIFO would block the start until something writes to it, and
    // a device or a huge file would be read into memory whole.
    const QFileInfo info(path);
    if (!info.isFile()) {
        m_problems.append(QStringLiteral("Файл %1 не прочитан: это не обычный файл").arg(path));
        return;
    }
    if (info.size() > kMaxFileSize) {
        m_problems.append(tooLarge(path));
        return;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        m_problems.append(
            QStringLiteral("Не удалось открыть файл %1: %2").arg(path, file.errorString()));
        return;
    }
    // The file may have been replaced or grown since the check.
    const QByteArray bytes = file.read(kMaxFileSize + 1);
    if (file.error() != QFileDevice::NoError) {
        m_problems.append(
            QStringLiteral("Не удалось прочитать файл %1: %2").arg(path, file.errorString()));
    }
    if (bytes.size() > kMaxFileSize) {
        m_problems.append(tooLarge(path));
        return;
    }
    XmlTextReader reader;
    reader.read(bytes, m_root);
    m_problems += reader.problems();
}

QString ParamsFile::value(const QString& section, const QString& name, bool* found) const
{
    if (found)
        *found = false;
    const XmlElement* s = m_root.child(normalizedName(section));
    const XmlElement* p = s ? s->child(normalizedName(name)) : nullptr;
    if (!p || XmlElement::isBlank(p->text()))
        return QString();
    if (found)
        *found = true;
    return p->text();
}

void ParamsFile::setValue(const QString& section, const QString& name, const QString& value)
{
    const QString s = normalizedName(section);
    const QString p = normalizedName(name);
    XmlElement* sectionElement = m_root.child(s);
    if (!sectionElement)
        sectionElement = m_root.appendChild(s);
    sectionElement->setName(s);
    XmlElement* param = sectionElement->child(p);
    if (!param)
        param = sectionElement->appendChild(p);
    param->setName(p);
    param->setText(value);
}

bool ParamsFile::save()
{
    if (m_path.isEmpty())
        return false;
    const QByteArray bytes = XmlTextWriter::toBytes(m_root);
    // Something other than a regular file in place of the file (a FIFO, a link to a device) was
    // not read; it becomes the backup now, so the new file is not written through a link.
    const QFileInfo current(m_path);
    if (current.exists() && !current.isFile() && !current.isDir()) {
        // Not QFile::rename: when renaming fails it copies, and would open a FIFO to read it.
        QFile::remove(backupPath());
        if (std::rename(QFile::encodeName(m_path).constData(),
                        QFile::encodeName(backupPath()).constData()) != 0)
            return false;
    }
    QSaveFile out(m_path);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    if (out.write(bytes) != bytes.size() || !out.flush()) {
        out.cancelWriting();
        return false;
    }
    // The new content is complete on disk; only now does the current file become the backup.
    const QString backup = backupPath();
    const bool hadFile = QFileInfo::exists(m_path);
    if (hadFile) {
        QFile::remove(backup);
        QFile::rename(m_path, backup);
    }
    if (out.commit())
        return true;
    if (hadFile && !QFileInfo::exists(m_path))
        QFile::rename(backup, m_path);
    return false;
}
