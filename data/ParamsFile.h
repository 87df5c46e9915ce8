#pragma once

#include "platform/xml/XmlElement.h"

#include <QString>
#include <QStringList>

// The parameters document, held for the whole run: sections under the root "Selvora",
// parameters under their section, values as element text. Saved whole after each change,
// the previous file kept as the backup.
class ParamsFile
{
  public:
    static QString rootName() { return QStringLiteral("Selvora"); }
    // Every blank becomes "_".
    static QString normalizedName(const QString& name);

    // Reads the file at path, or creates it when missing; the root is "Selvora" afterwards.
    // A missing file whose backup exists is restored from the backup. Anything but a regular
    // file (after links) of at most 16 MB is not opened and is listed in problems().
    void load(const QString& path);

    // The stored text, untrimmed, when it is not blank; otherwise not found.
    QString value(const QString& section, const QString& name, bool* found = nullptr) const;
    // Finds or appends the section and parameter; found ones take the letter case given here.
    void setValue(const QString& section, const QString& name, const QString& value);
    // Writes the document to a temporary file first, then moves the current file to the backup
    // and the new one into place; something other than a regular file there is moved to the
    // backup first. False when the new file could not be written.
    bool save();

    const QString& path() const { return m_path; }
    QString backupPath() const { return m_path + QStringLiteral(".bak"); }
    const XmlElement& document() const { return m_root; }
    // Faults met by the last load, for a message to the user.
    const QStringList& problems() const { return m_problems; }
    bool restoredFromBackup() const { return m_restoredFromBackup; }

  private:
    void readFile(const QString& path);

    QString m_path;
    XmlElement m_root;
    QStringList m_problems;
    bool m_restoredFromBackup = false;
};
