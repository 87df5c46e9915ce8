/*
 * Owns the program's connection and everything run on it: the students dataset with its payments
 * as a detail, the lookup lists of the filters and editors, and the statements that keep settings
 * and grid layouts. The constructor only builds and wires these objects. connectAndStart connects,
 * upgrades the schema, reads the session's access and starts Tr, which the lists, the students and
 * the settings reads use, so it must run before any of them opens. Settings are read from the
 * database's parameter table first and the parameters file second, and saved to both, with
 * TrUpdate carrying the database saves.
 */
#include "data/TmdData.h"

#include "data/StudentListOrder.h"

#include "data/AutoBackup.h"
#include "data/BalanceQuery.h"
#include "data/Statements.h"
#include "db/SchemaUpgrade.h"
#include "platform/core/Cp1251.h"
#include "platform/core/DataSource.h"
#include "platform/core/Database.h"
#include "platform/core/Dataset.h"
#include "platform/core/DbError.h"
#include "platform/core/DbLog.h"
#include "platform/core/SqlStatement.h"
#include "platform/core/Transaction.h"
#include "update/ProgramUpdater.h"
#include "update/UpdateSettings.h"

#include <QCoreApplication>
#include <QDir>
#include <QRegularExpression>

namespace {

// Each object gets this module as parent, so Qt deletes it with the module.
template <typename T> T* named(QObject* parent, const QString& name)
{
    T* obj = new T(parent);
    obj->setObjectName(name);
    return obj;
}

} // namespace

// Read-committed with record versions sees what other computers commit without waiting on their
// pending changes; nowait makes a lock conflict fail at once instead of waiting.
QStringList TmdData::transactionParams()
{
    return {QStringLiteral("write"), QStringLiteral("isc_tpb_nowait"),
            QStringLiteral("read_committed"), QStringLiteral("rec_version")};
}

// Edits run in a concurrency (snapshot) transaction, also nowait, so saving a row another computer
// is changing fails instead of hanging.
QStringList TmdData::editTransactionParams()
{
    return {QStringLiteral("write"), QStringLiteral("isc_tpb_nowait"),
            QStringLiteral("concurrency")};
}

QStringList TmdData::connectionParams()
{
    return Credentials::fromEnvironment().connectionParams();
}

void TmdData::setCredentials(const Credentials& credentials)
{
    // The new parameters take effect at the next connect.
    m_credentials = credentials;
    DB->setParams(sessionParams());
}

// A session that backsUpAsAdmin connects for the backup with its own account but role RDB$ADMIN;
// any other session uses its session parameters unchanged.
QStringList TmdData::backupParams() const
{
    if (!m_session.backsUpAsAdmin())
        return sessionParams();
    Credentials admin = m_credentials;
    admin.setRole(QStringLiteral("RDB$ADMIN"));
    return admin.connectionParams();
}

// Builds a list on Tr that fetches every row at open and returns it, handing its data source back
// through source.
Dataset* TmdData::makeList(const QString& name, const char* sql, const QString& sourceName,
                           DataSource*& source)
{
    Dataset* ds = named<Dataset>(this, name);
    ds->setDatabase(DB);
    ds->setTransaction(Tr);
    ds->setSelectSql(QString::fromUtf8(sql));
    ds->setFetchAll(true);
    source = named<DataSource>(this, sourceName);
    source->setDataset(ds);
    return ds;
}

TmdData::TmdData(const QString& appDir, QObject* parent) : QObject(parent), m_appDir(appDir)
{
    setObjectName(QStringLiteral("mdData"));

    DB = named<Database>(this, QStringLiteral("DB"));
    DB->setParams(sessionParams());
    DB->setSqlDialect(3);
    // The path is worked out at each connect, not here, because the parameters file that may name
    // it is loaded only by DataModuleCreate at the end of this constructor.
    connect(DB, &Database::beforeConnect, this, [this] { DB->setDatabaseName(databasePath()); });

    Tr = named<Transaction>(this, QStringLiteral("Tr"));
    Tr->setDatabase(DB);
    Tr->setParams(transactionParams());

    DataStudents = named<DataSource>(this, QStringLiteral("DataStudents"));
    SQLStudents = named<Dataset>(this, QStringLiteral("SQLStudents"));
    SQLStudents->setDatabase(DB);
    SQLStudents->setTransaction(Tr);
    SQLStudents->setSelectSql(QString::fromUtf8(Statements::kSQLStudentsSelect));
    SQLStudents->setInsertSql(QString::fromUtf8(Statements::kSQLStudentsInsert));
    SQLStudents->setUpdateSql(QString::fromUtf8(Statements::kSQLStudentsUpdate));
    SQLStudents->setDeleteSql(QString::fromUtf8(Statements::kSQLStudentsDelete));
    SQLStudents->setRefreshSql(QString::fromUtf8(Statements::kSQLStudentsRefresh));
    SQLStudents->setRereadSql(Statements::studentsReread());
    SQLStudents->setGeneratorKey(QStringLiteral("ID"), QStringLiteral("GEN_TBL_STUDENTS_ID"));
    SQLStudents->setAutoCommit(true);
    SQLStudents->setEditTransactionParams(editTransactionParams());
    SQLStudents->addCondition(QStringLiteral("ByName"),
                              QString::fromUtf8(Statements::kByNameCondition));
    // Students without a year of study, for the empty row of the course filter.
    SQLStudents->addCondition(QStringLiteral("NoCourse"), QStringLiteral("TS.NUM_KURS is null"));
    SQLStudents->setListOrder(StudentListOrder::order(), StudentListOrder::sortExpressions());
    DataStudents->setDataset(SQLStudents);
    connect(SQLStudents, &Dataset::afterOpen, this, &TmdData::SQLStudentsAfterOpen);
    connect(SQLStudents, &Dataset::afterPost, this, &TmdData::SQLStudentsAfterPost);

    SQLFilterFaculties =
        makeList(QStringLiteral("SQLFilterFaculties"), Statements::kSQLFilterFaculties,
                 QStringLiteral("DataFilterFaculties"), DataFilterFaculties);

    SQLPays = named<Dataset>(this, QStringLiteral("SQLPays"));
    SQLPays->setDatabase(DB);
    SQLPays->setTransaction(Tr);
    SQLPays->setSelectSql(QString::fromUtf8(Statements::kSQLPaysSelect));
    SQLPays->setInsertSql(QString::fromUtf8(Statements::kSQLPaysInsert));
    SQLPays->setUpdateSql(QString::fromUtf8(Statements::kSQLPaysUpdate));
    SQLPays->setDeleteSql(QString::fromUtf8(Statements::kSQLPaysDelete));
    SQLPays->setRefreshSql(QString::fromUtf8(Statements::kSQLPaysRefresh));
    // The database assigns the key of a new payment; read it back so the row stays editable.
    SQLPays->setReturnedKey(QStringLiteral("ID"));
    SQLPays->setAutoCommit(true);
    SQLPays->setEditTransactionParams(editTransactionParams());
    SQLPays->setMaster(SQLStudents, 300);
    DataPays = named<DataSource>(this, QStringLiteral("DataPays"));
    DataPays->setDataset(SQLPays);

    // The settings and layout saves start and commit this transaction on their own, apart from Tr,
    // in which the lists keep reading.
    TrUpdate = named<Transaction>(this, QStringLiteral("TrUpdate"));
    TrUpdate->setDatabase(DB);
    TrUpdate->setParams(transactionParams());

    SQLFilterCourses = makeList(QStringLiteral("SQLFilterCourses"), Statements::kSQLFilterCourses,
                                QStringLiteral("DataFilterCourses"), DataFilterCourses);

    SQLSAvePArams = named<SqlStatement>(this, QStringLiteral("SQLSAvePArams"));
    SQLSAvePArams->setDatabase(DB);
    SQLSAvePArams->setTransaction(TrUpdate);
    SQLSAvePArams->setSql(QString::fromUtf8(Statements::kSQLSAvePArams));
    SQLSAvePArams->setAutoStart(true);
    SQLSAvePArams->setAutoCommit(true);

    SQLGetParams = named<SqlStatement>(this, QStringLiteral("SQLGetParams"));
    SQLGetParams->setDatabase(DB);
    SQLGetParams->setTransaction(Tr);
    SQLGetParams->setSql(QString::fromUtf8(Statements::kSQLGetParams));

    SQLFilterCountries =
        makeList(QStringLiteral("SQLFilterCountries"), Statements::kSQLFilterCountries,
                 QStringLiteral("DataFilterCountries"), DataFilterCountries);

    SQLSaveGridXML = named<SqlStatement>(this, QStringLiteral("SQLSaveGridXML"));
    SQLSaveGridXML->setDatabase(DB);
    SQLSaveGridXML->setTransaction(TrUpdate);
    SQLSaveGridXML->setSql(QString::fromUtf8(Statements::kSQLSaveGridXML));
    SQLSaveGridXML->setAutoStart(true);
    SQLSaveGridXML->setAutoCommit(true);

    SQLLoadGridXML = named<SqlStatement>(this, QStringLiteral("SQLLoadGridXML"));
    SQLLoadGridXML->setDatabase(DB);
    SQLLoadGridXML->setTransaction(Tr);
    SQLLoadGridXML->setSql(QString::fromUtf8(Statements::kSQLLoadGridXML));
    SQLLoadGridXML->setAutoStart(true);

    SQLFaculty = makeList(QStringLiteral("SQLFaculty"), Statements::kSQLFaculty,
                          QStringLiteral("DataFaculty"), DataFaculty);
    SQLCountry = makeList(QStringLiteral("SQLCountry"), Statements::kSQLCountry,
                          QStringLiteral("DataCountry"), DataCountry);
    SQLCourse = makeList(QStringLiteral("SQLCourse"), Statements::kSQLCourse,
                         QStringLiteral("DataCourse"), DataCourse);
    SQLPaysFrom = makeList(QStringLiteral("SQLPaysFrom"), Statements::kSQLPaysFrom,
                           QStringLiteral("DataPaysFrom"), DataPaysFrom);

    DataModuleCreate();
}

void TmdData::DataModuleCreate()
{
    // The parameters file lives in the program's folder; databasePath and every file-only setting
    // read it.
    m_params.load(QDir(m_appDir).filePath(QStringLiteral("sel_vora.prm")));
}

// A row in TBL_PROG_PARAMS wins even when its value is empty. Without one, or with IgnoreDB or no
// connection, the file's value is used, and Default only when the file lacks the key too. Example:
// FilterFaculty with neither stored gives "0".
QString TmdData::GetParam(const QString& Section, const QString& Name, const QString& Default,
                          bool IgnoreDB)
{
    const QString s = ParamsFile::normalizedName(Section);
    const QString p = ParamsFile::normalizedName(Name);
    if (!IgnoreDB && DB->connected()) {
        // Closed first, since the statement may still be open from the previous read.
        SQLGetParams->close();
        SQLGetParams->setParam(QStringLiteral("ITEM_NAME"), s);
        SQLGetParams->setParam(QStringLiteral("PARAM_NAME"), p);
        SQLGetParams->execQuery();
        if (!SQLGetParams->eof())
            return SQLGetParams->value(0).toString();
    }
    bool found = false;
    const QString fromFile = m_params.value(s, p, &found);
    return found ? fromFile : Default;
}

void TmdData::SaveParam(const QString& Section, const QString& Name, const QString& Value)
{
    const QString s = ParamsFile::normalizedName(Section);
    const QString p = ParamsFile::normalizedName(Name);
    // The value goes to the database when connected and to the file in every case, so a later run
    // can still read it before or without a connection.
    if (DB->connected()) {
        try {
            SQLSAvePArams->setParam(QStringLiteral("ITEM_NAME"), s);
            SQLSAvePArams->setParam(QStringLiteral("PARAM_NAME"), p);
            SQLSAvePArams->setParam(QStringLiteral("VALUE_PARAM"), Value);
            SQLSAvePArams->execQuery();
            Tr->commitRetaining();
        } catch (const DbError&) {
            // The file below still keeps the value.
            if (TrUpdate->active()) {
                try {
                    TrUpdate->rollback();
                } catch (const DbError&) {
                }
            }
        }
    }
    // A failed file save (memory, disk) must not cost the settings saved after this one.
    try {
        m_params.setValue(s, p, Value);
        m_params.save();
    } catch (const std::exception& e) {
        qCWarning(lcDb).noquote() << "cannot save" << m_params.path() << "-" << e.what();
    }
}

QString TmdData::setting(const Setting& s)
{
    // FileOnly settings pass IgnoreDB, so a shared database's row for them is never read.
    return GetParam(s.section, s.name, s.defaultValue, s.source == SettingSource::FileOnly);
}

int TmdData::intSetting(const Setting& s)
{
    bool ok = false;
    // Example: " 8080 " gives 8080; "abc" gives the default's own number, or 0 if the default is
    // not one.
    const int value = setting(s).trimmed().toInt(&ok);
    return ok ? value : s.defaultValue.toInt();
}

void TmdData::saveSetting(const Setting& s, const QString& value)
{
    SaveParam(s.section, s.name, value);
}

void TmdData::saveLocalSetting(const Setting& s, const QString& value)
{
    // Unlike saveSetting, this writes only the file, never the database, and a failing save is
    // logged, not thrown.
    try {
        m_params.setValue(ParamsFile::normalizedName(s.section), ParamsFile::normalizedName(s.name),
                          value);
        m_params.save();
    } catch (const std::exception& e) {
        qCWarning(lcDb).noquote() << "cannot save" << m_params.path() << "-" << e.what();
    }
}

QString TmdData::gridKey(const QObject* Form, const QObject* Grid)
{
    // Example: a grid named "grid" on a form of class MainForm gives "MainForm_grid"; together
    // with m_compName this keys one stored layout.
    return QString::fromLatin1(Form->metaObject()->className()) + QLatin1Char('_') +
           Grid->objectName();
}

QString TmdData::LoadGridXML(const QObject* Form, const QObject* Grid)
{
    SQLLoadGridXML->close();
    SQLLoadGridXML->setParam(QStringLiteral("COMP_NAME"), m_compName);
    SQLLoadGridXML->setParam(QStringLiteral("GRID_NAME"), gridKey(Form, Grid));
    SQLLoadGridXML->execQuery();
    QString text;
    if (!SQLLoadGridXML->eof()) {
        // Line ends are normalized to \r\n and one empty last piece is dropped. Example: "a\nb\n"
        // splits into "a", "b", "" and returns "a\r\nb\r\n"; an empty or missing layout returns an
        // empty text.
        static const QRegularExpression lineEnd(QStringLiteral("\r\n|\n|\r"));
        const QString stored = SQLLoadGridXML->value(0).toString();
        if (!stored.isEmpty()) {
            QStringList lines = stored.split(lineEnd);
            if (lines.last().isEmpty())
                lines.removeLast();
            for (const QString& line : lines)
                text += line + QStringLiteral("\r\n");
        }
    }
    SQLLoadGridXML->close();
    return text;
}

void TmdData::SaveGridXML(const QObject* Form, const QObject* Grid, const QStringList& lines)
{
    QByteArray buffer;
    // Each line is stored as Windows-1251 bytes ended by \r\n, the form LoadGridXML reads back.
    for (const QString& line : lines)
        buffer += Cp1251::encode(line) + QByteArrayLiteral("\r\n");
    SQLSaveGridXML->setParam(QStringLiteral("COMP_NAME"), m_compName);
    SQLSaveGridXML->setParam(QStringLiteral("GRID_NAME"), gridKey(Form, Grid));
    SQLSaveGridXML->setParam(QStringLiteral("GRID_XML"), buffer);
    try {
        SQLSaveGridXML->execQuery();
    } catch (const DbError&) {
        if (TrUpdate->active()) {
            try {
                TrUpdate->rollback();
            } catch (const DbError&) {
            }
        }
        SQLSaveGridXML->close();
        throw;
    }
    Tr->commitRetaining();
    SQLSaveGridXML->close();
}

QString TmdData::backupsDir() const
{
    return AutoBackup::backupsDirFor(databasePath(), m_params.path());
}

QString TmdData::executablePath() const
{
    // m_exePath, when set, replaces the running program's own path.
    return m_exePath.isEmpty() ? QCoreApplication::applicationFilePath() : m_exePath;
}

QString TmdData::updateServerUrl()
{
    // A port outside 1..65535, or one that is not a number, falls back to the default; example: 0
    // or 70000 gives UpdateSettings::DefaultPort.
    int port = intSetting(Settings::UpdatePort);
    if (port <= 0 || port > 65535)
        port = UpdateSettings::DefaultPort;
    return UpdateSettings::serverUrl(setting(Settings::UpdateHost).trimmed(), port);
}

QString TmdData::updatePublicKey()
{
    return setting(Settings::UpdatePublicKey).trimmed();
}

ProgramUpdater TmdData::updater()
{
    // Built anew at each call, so settings changed since the last call are read again.
    return ProgramUpdater(updateServerUrl(), updatePublicKey(), executablePath(),
                          QString::fromLatin1(UpdateSettings::RunningVersion),
                          UpdateSettings::maxSizeBytes(intSetting(Settings::UpdateMaxSize)));
}

bool TmdData::UpdateProgram()
{
    return updater().UpdateProgram();
}

bool TmdData::startUpdatedProgram()
{
    return updater().startNewInstance();
}

TmdData::~TmdData()
{
    try {
        DB->disconnect();
    } catch (...) {
        // The connection is gone with the program; nothing is pending (every save commits).
    }
}

QString TmdData::databasePath() const
{
    // An office that shares one database names its server in the parameters file
    // ("host:/path/Selvora.FDB" or "host/port:/path/Selvora.FDB"); the file is read before
    // the database is connected. Unset, the file next to the program is opened in-process.
    const Setting& where = Settings::DatabaseLocation;
    // Read from the file directly, not through GetParam, so no value in the database can move it.
    const QString location = m_params.value(where.section, where.name).trimmed();
    if (!location.isEmpty())
        return location;
    return QDir(m_appDir).filePath(QStringLiteral("Selvora.FDB"));
}

void TmdData::connectAndStart()
{
    try {
        DB->connect();
        // The schema is upgraded before anything else reads it; SessionAccess::read and Tr->start
        // follow only after it succeeds.
        const SchemaUpgrade::Result upgrade = SchemaUpgrade::run(*DB);
        m_schemaVersion = upgrade.version;
        m_schemaProblem = upgrade.problem;
        // The plans name the list's indexes, which a database left below their version lacks.
        SQLStudents->setWalkPlans(m_schemaVersion >= StudentListOrder::kIndexVersion
                                      ? StudentListOrder::walkPlans()
                                      : QHash<QString, std::pair<QString, QString>>());
        m_session = SessionAccess::read(*DB);
        Tr->start();
    } catch (const DbError& e) {
        // For the office's IT person: which database, and the engine's own words.
        qCWarning(lcDb).noquote() << "cannot open the database" << databasePath() << "-"
                                  << e.message();
        // Rethrown after logging so the caller still sees the failure.
        throw;
    }
}

void TmdData::openFilterLists()
{
    // Needs Tr, which connectAndStart starts.
    SQLFilterFaculties->open();
    SQLFilterCourses->open();
    SQLFilterCountries->open();
}

void TmdData::reloadReferenceLists()
{
    // A closed list is read fresh when it opens.
    for (Dataset* list :
         {SQLFilterFaculties, SQLFilterCountries, SQLFaculty, SQLCountry, SQLPaysFrom}) {
        if (!list->isOpen())
            continue;
        // The current row's ID is kept so the reopened list lands on the same entry; an empty list
        // (row -1) keeps no key.
        const QVariant key =
            list->currentRow() >= 0 ? list->value(QStringLiteral("ID")) : QVariant();
        list->close();
        list->open();
        if (key.isValid())
            list->locate(QStringLiteral("ID"), key);
    }
}

void TmdData::openStudents(const StudentFilter& filter)
{
    Dataset* s = SQLStudents;
    // A pending edit is posted before the close, so switching the filter does not drop it.
    if (s->isEditing())
        s->post();
    s->close();
    s->setParam(QStringLiteral("FACULTY_ID"), filter.faculty);
    s->setParam(QStringLiteral("COUNTRY_ID"), filter.country);
    // Example: a course without a value binds -1, which lets every year through, and the NoCourse
    // condition then keeps only students whose NUM_KURS is null.
    s->setParam(QStringLiteral("ID_COURSE"), filter.course.value_or(StudentFilter::AllCourses));
    s->setConditionEnabled(QStringLiteral("NoCourse"), !filter.course.has_value());
    s->setConditionEnabled(QStringLiteral("ByName"), !filter.name.isEmpty());
    s->applyConditions();
    // FIND_NAME is bound after applyConditions, once the ByName condition that uses it is in the
    // text.
    if (!filter.name.isEmpty())
        s->setParam(QStringLiteral("FIND_NAME"), filter.name);
    s->open();
}

Balance TmdData::studentBalance(int id, const QDate& on)
{
    return BalanceQuery(DB, Tr).student(id, on);
}

int TmdData::paymentCount(int studentId)
{
    SqlStatement st;
    st.setDatabase(DB);
    st.setTransaction(Tr);
    st.setSql(QStringLiteral("select count(*) from TBL_PAYS where STUDENT_ID = :ID"));
    st.setParam(QStringLiteral("ID"), studentId);
    st.execQuery();
    // No row counts as 0.
    const int n = st.eof() ? 0 : st.value(0).toInt();
    st.close();
    return n;
}

void TmdData::SQLStudentsAfterPost()
{
    // A saved student that the list's own refresh does not find keeps the names of its keys.
    Dataset* s = SQLStudents;
    if (s->lastRefreshFound())
        return;
    // Scans the loaded rows of list for key; a null key, or a key not among them, gives a null
    // name.
    auto nameOf = [](Dataset* list, const QVariant& key, const char* field) {
        if (key.isNull())
            return QVariant();
        const int id = list->fieldIndex("ID");
        for (int r = 0; r < list->recordCount(); ++r) {
            if (list->value(r, id) == key)
                return list->value(r, list->fieldIndex(field));
        }
        return QVariant();
    };
    // The names come from the editors' lists SQLFaculty and SQLCountry, which SQLStudentsAfterOpen
    // has opened.
    const int row = s->currentRow();
    s->setRowValue(row, "NAME_FACULTY", nameOf(SQLFaculty, s->value("FACULTY_ID"), "NAME_FACULTY"));
    s->setRowValue(row, "NAME_COUNTRY", nameOf(SQLCountry, s->value("COUNTRY_ID"), "NAME_COUNTRY"));
}

void TmdData::SQLStudentsAfterOpen()
{
    // Opening an open list does nothing, so these are read once per run.
    SQLFaculty->open();
    SQLCountry->open();
    SQLCourse->open();
}
