#pragma once

#include <QDialog>

class QLabel;

// "О программе": the program's name and version, the database it works on and the folder that
// holds its data (the parameters file and the log), for a clerk to read out to the office's IT.
// The paths can be selected and copied.
class TfrmAbout : public QDialog
{
    Q_OBJECT
  public:
    TfrmAbout(const QString& programName, const QString& version, const QString& databaseLocation,
              const QString& dataFolder, QWidget* parent = nullptr);
};
