#pragma once

#include "update/UpdateSettings.h"

#include <QString>

// Where a setting may be read from.
enum class SettingSource
{
    // The database (shared by every computer on it), then the parameters file.
    DatabaseAndFile,
    // The parameters file only: needed before the database is connected, or must not be
    // changeable through a shared database.
    FileOnly,
};

// One setting: where it is stored, its text when nothing is stored, where it may come from.
struct Setting
{
    QString section;
    QString name;
    QString defaultValue;
    SettingSource source = SettingSource::DatabaseAndFile;
};

// Every setting of the program, once. The README's settings table lists them in this order.
namespace Settings {

// Read before the database is connected. Empty: the database file next to the program.
inline const Setting DatabaseLocation{QStringLiteral("Database"), QStringLiteral("Location"),
                                      QString(), SettingSource::FileOnly};

// A shared database must not be able to point this computer at another server or key.
inline const Setting UpdateHost{QStringLiteral("Update"), QStringLiteral("Host"),
                                QString::fromLatin1(UpdateSettings::DefaultHost),
                                SettingSource::FileOnly};
inline const Setting UpdatePort{QStringLiteral("Update"), QStringLiteral("Port"),
                                QString::number(UpdateSettings::DefaultPort),
                                SettingSource::FileOnly};
inline const Setting UpdatePublicKey{QStringLiteral("Update"), QStringLiteral("PublicKey"),
                                     QString::fromLatin1(UpdateSettings::DefaultPublicKey),
                                     SettingSource::FileOnly};
// Megabytes; a shared database must not be able to make this computer download more.
inline const Setting UpdateMaxSize{QStringLiteral("Update"), QStringLiteral("MaxSize"),
                                   QString::number(UpdateSettings::DefaultMaxSizeMb),
                                   SettingSource::FileOnly};
// How many daily backups made at close are kept; 0: none are made.
inline const Setting BackupKeep{QStringLiteral("Backup"), QStringLiteral("Keep"),
                                QStringLiteral("7"), SettingSource::FileOnly};
// The account name typed at the last login on this computer, offered at the next; no password.
inline const Setting LoginUser{QStringLiteral("Login"), QStringLiteral("User"), QString(),
                               SettingSource::FileOnly};

// The student filter, dd.MM.yyyy; empty or not a date: today. 30.12.1899 stands for an
// empty box.
inline const Setting FilterDateFrom{QStringLiteral("FilterMain"), QStringLiteral("DogDateFrom"),
                                    QString()};
inline const Setting FilterDateTo{QStringLiteral("FilterMain"), QStringLiteral("DogDateTo"),
                                  QString()};
// 0: every faculty.
inline const Setting FilterFaculty{QStringLiteral("FilterMain"), QStringLiteral("FilterFaculties"),
                                   QStringLiteral("0")};
// -1: every year of study; NULL: students without one.
inline const Setting FilterCourse{QStringLiteral("FilterMain"), QStringLiteral("FilterCourses"),
                                  QStringLiteral("-1")};
// 0: every country.
inline const Setting FilterCountry{QStringLiteral("FilterMain"), QStringLiteral("FilterCountries"),
                                   QStringLiteral("0")};

// The payments register's filter, kept by each computer in its own parameters file. Period
// "month": the month the program is started in; "dates": DateFrom to DateTo as stored
// (dd.MM.yyyy; empty: that end open).
inline const Setting PayRegisterPeriod{QStringLiteral("FilterPayRegister"),
                                       QStringLiteral("Period"), QStringLiteral("month"),
                                       SettingSource::FileOnly};
inline const Setting PayRegisterDateFrom{QStringLiteral("FilterPayRegister"),
                                         QStringLiteral("DateFrom"), QString(),
                                         SettingSource::FileOnly};
inline const Setting PayRegisterDateTo{QStringLiteral("FilterPayRegister"),
                                       QStringLiteral("DateTo"), QString(),
                                       SettingSource::FileOnly};
// Keys as in the student filter (NULL: students without a year of study); source -1: all.
inline const Setting PayRegisterFaculty{QStringLiteral("FilterPayRegister"),
                                        QStringLiteral("Faculty"), QStringLiteral("0"),
                                        SettingSource::FileOnly};
inline const Setting PayRegisterCountry{QStringLiteral("FilterPayRegister"),
                                        QStringLiteral("Country"), QStringLiteral("0"),
                                        SettingSource::FileOnly};
inline const Setting PayRegisterCourse{QStringLiteral("FilterPayRegister"),
                                       QStringLiteral("Course"), QStringLiteral("-1"),
                                       SettingSource::FileOnly};
inline const Setting PayRegisterSource{QStringLiteral("FilterPayRegister"),
                                       QStringLiteral("Source"), QStringLiteral("-1"),
                                       SettingSource::FileOnly};

// The main window.
inline const Setting DataPanelWidth{QStringLiteral("FormParams"), QStringLiteral("DataPanelWidth"),
                                    QStringLiteral("320")};
inline const Setting SelectedDataPage{QStringLiteral("FormParams"),
                                      QStringLiteral("SelectedPageData"), QStringLiteral("0")};
// The key of the current student; 0: the first of the list.
inline const Setting SelectedStudent{QStringLiteral("FormParams"),
                                     QStringLiteral("SelectedStudent"), QStringLiteral("0")};

} // namespace Settings
