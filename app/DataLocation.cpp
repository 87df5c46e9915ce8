#include "app/DataLocation.h"

#include <QCoreApplication>
#include <QDir>

// A nonempty environment value wins over the program's folder. Either folder is made absolute and
// cleaned, and separate records which of the two was used.
DataLocation::DataLocation(const QString& programDir, const QString& fromEnvironment)
    : m_folder(QDir::cleanPath(
          QDir(fromEnvironment.isEmpty() ? programDir : fromEnvironment).absolutePath())),
      m_separate(!fromEnvironment.isEmpty())
{
}

DataLocation DataLocation::forThisProgram()
{
    return DataLocation(QCoreApplication::applicationDirPath(), qEnvironmentVariable(variable()));
}
