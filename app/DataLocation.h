#pragma once

#include <QString>

// Where the program keeps its database, its parameters file and its log. A copy run from a
// folder of its own keeps them next to the executable. The installed package's launcher, and
// scripts/run.sh, name a data folder of their own in SELVORA_DATA_DIR instead: the package's is
// one folder for the computer, shared by its users; an environment variable (not an option)
// because the copy an update starts inherits it.
class DataLocation
{
  public:
    // programDir: the executable's folder; fromEnvironment: SELVORA_DATA_DIR's value.
    DataLocation(const QString& programDir, const QString& fromEnvironment);
    // For this process; needs the application object.
    static DataLocation forThisProgram();

    // Absolute.
    QString folder() const { return m_folder; }
    // True when the folder is not the executable's own.
    bool separate() const { return m_separate; }

    static const char* variable() { return "SELVORA_DATA_DIR"; }

  private:
    QString m_folder;
    bool m_separate = false;
};
