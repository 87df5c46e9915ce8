#pragma once

#include "data/Credentials.h"
#include "data/ParamsFile.h"
#include "data/SessionAccess.h"
#include "data/Settings.h"
#include "data/StudentFilter.h"

#include <QDate>
#include <QObject>
#include <QString>
#include <QStringList>

class Database;
class Transaction;
class Dataset;
class DataSource;
class SqlStatement;
class ProgramUpdater;
struct Balance;

// The data module: the one connection, its two transactions, every dataset and statement,
// and the data sources the windows bind to. Its components are children named as below.
class TmdData : public QObject
{
    Q_OBJECT
  public:
    // appDir: the folder of the program, with the database and the parameters file.
    explicit TmdData(const QString& appDir, QObject* parent = nullptr);
    ~TmdData() override;

    QString appDir() const { return m_appDir; }
    QString databasePath() const;
    // Where the backups of this database go (the day's one at close, the button's by default).
    QString backupsDir() const;

    // Loads the parameters file, or creates it (runs from the constructor).
    void DataModuleCreate();
    // Reading rules: the database (unless IgnoreDB), then the parameters file, then Default.
    // Database errors reach the caller.
    QString GetParam(const QString& Section, const QString& Name, const QString& Default,
                     bool IgnoreDB = false);
    // Writes the database (when connected; errors ignored) and the parameters file.
    void SaveParam(const QString& Section, const QString& Name, const QString& Value);
    // A setting read as its source allows; its default when nothing is stored.
    QString setting(const Setting& s);
    // The same as a whole number; the default when the stored text is not one.
    int intSetting(const Setting& s);
    void saveSetting(const Setting& s, const QString& value);
    // Writes the parameters file only, for what this computer alone keeps.
    void saveLocalSetting(const Setting& s, const QString& value);
    // Faults met while reading the parameters file at start-up.
    QStringList paramsProblems() const { return m_params.problems(); }
    const ParamsFile& paramsFile() const { return m_params; }

    // The computer part of every stored grid layout key.
    void setCompName(const QString& name) { m_compName = name; }
    QString compName() const { return m_compName; }
    static QString gridKey(const QObject* Form, const QObject* Grid);
    // The stored layout document of Grid on Form for this computer, or empty text.
    QString LoadGridXML(const QObject* Form, const QObject* Grid);
    // Stores the layout document lines of Grid on Form for this computer.
    void SaveGridXML(const QObject* Form, const QObject* Grid, const QStringList& lines);

    // Replaces the program's executable with the build the update server offers. Never throws.
    bool UpdateProgram();
    // The update as the settings configure it, read here on the caller's thread; the copy may
    // then run anywhere.
    ProgramUpdater updater();
    QString executablePath() const;
    void setExecutablePath(const QString& path) { m_exePath = path; }
    bool startUpdatedProgram();

    // The account the run connects as, for the data module and the backups; held in memory
    // only. Set before connecting; by default the one the environment names.
    void setCredentials(const Credentials& credentials);
    const Credentials& credentials() const { return m_credentials; }
    // The connection parameter lines of the run's account.
    QStringList sessionParams() const { return m_credentials.connectionParams(); }
    // The same for the backup service: under role RDB$ADMIN for an administrator's session
    // (see SessionAccess::backsUpAsAdmin).
    QStringList backupParams() const;

    // Connects DB (the name is set right before), brings an older schema up to date, reads who
    // the session is and starts Tr.
    void connectAndStart();
    // Who the connected session is and what the program offers it.
    const SessionAccess& session() const { return m_session; }
    // The schema version of the connected database; features added later check it.
    int schemaVersion() const { return m_schemaVersion; }
    // Why the database stays below the program's schema (Russian), empty when it does not.
    QString schemaProblem() const { return m_schemaProblem; }
    void openFilterLists();
    // Reads the faculty, country and payment source lists the windows offer again, after the
    // reference lists were edited. Each open list keeps its current row by key.
    void reloadReferenceLists();
    // Reads the student list again for filter. A change pending in the list is saved first;
    // when it cannot be saved the list stays as it is and the error reaches the caller.
    void openStudents(const StudentFilter& filter);
    // The tuition balance of student id on the date, read in Tr. Database errors reach the caller.
    Balance studentBalance(int id, const QDate& on);
    // How many payments the student has. Throws DbError.
    int paymentCount(int studentId);

    Database* DB;
    Transaction* Tr;
    DataSource* DataStudents;
    Dataset* SQLStudents;
    Dataset* SQLFilterFaculties;
    DataSource* DataFilterFaculties;
    Dataset* SQLPays;
    DataSource* DataPays;
    Transaction* TrUpdate;
    Dataset* SQLFilterCourses;
    DataSource* DataFilterCourses;
    SqlStatement* SQLSAvePArams;
    SqlStatement* SQLGetParams;
    Dataset* SQLFilterCountries;
    DataSource* DataFilterCountries;
    SqlStatement* SQLSaveGridXML;
    SqlStatement* SQLLoadGridXML;
    Dataset* SQLFaculty;
    DataSource* DataFaculty;
    Dataset* SQLCountry;
    DataSource* DataCountry;
    Dataset* SQLCourse;
    DataSource* DataCourse;
    Dataset* SQLPaysFrom;
    DataSource* DataPaysFrom;

    static QStringList transactionParams();
    // The transaction a change to an existing student or payment is made in.
    static QStringList editTransactionParams();
    // Connection parameter lines of the account the environment names (ISC_USER /
    // ISC_PASSWORD, else the administrator), for tools and tests; the program uses
    // sessionParams().
    static QStringList connectionParams();

  private:
    void SQLStudentsAfterOpen();
    void SQLStudentsAfterPost();
    Dataset* makeList(const QString& name, const char* sql, const QString& sourceName,
                      DataSource*& source);

    QString updateServerUrl();
    QString updatePublicKey();

    QString m_appDir;
    QString m_compName;
    QString m_exePath;
    ParamsFile m_params;
    Credentials m_credentials = Credentials::fromEnvironment();
    SessionAccess m_session;
    int m_schemaVersion = 0;
    QString m_schemaProblem;
};
