#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

class Database;
class Transaction;
class Dataset;
class DataSource;
class SqlStatement;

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

    // Connects DB (the name is set right before) and starts Tr.
    void connectAndStart();
    void openFilterLists();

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
    // Connection parameter lines; the credentials come from ISC_USER / ISC_PASSWORD.
    static QStringList connectionParams();

private:
    void SQLStudentsAfterOpen();
    Dataset* makeList(const QString& name, const char* sql, const QString& sourceName,
                      DataSource*& source);

    QString m_appDir;
};
