#include "db/SchemaUpgrade.h"

#include "db/AuditSchema.h"
#include "db/PaySummarySchema.h"
#include "db/RoleSchema.h"

#include "platform/core/Database.h"
#include "platform/core/DbError.h"
#include "platform/core/DbLog.h"
#include "platform/core/SqlStatement.h"
#include "platform/core/Transaction.h"

#include "SelvoraVersion.h"

#include <QStringList>
#include <QVariant>
#include <functional>
#include <ibase.h>
#include <vector>

namespace {

// Reads single values inside the transaction a step runs in.
class Reader
{
  public:
    Reader(Database& db, Transaction& tr) : m_db(db), m_tr(tr) {}

    QVariant value(const QString& sql, const QVariantHash& params = {})
    {
        SqlStatement st;
        st.setDatabase(&m_db);
        st.setTransaction(&m_tr);
        st.setSql(sql);
        for (auto it = params.begin(); it != params.end(); ++it)
            st.setParam(it.key(), it.value());
        st.execQuery();
        const QVariant v = st.eof() ? QVariant() : st.value(0);
        st.close();
        return v;
    }

    void exec(const QString& sql, const QVariantHash& params = {}) { value(sql, params); }

    // The largest positive key of a table, 0 when there is none.
    qint64 maxKey(const QString& table)
    {
        // Table names come from the step list below, never from outside.
        return value(QStringLiteral("select coalesce(max(ID), 0) from %1 where ID > 0").arg(table))
            .toLongLong();
    }

  private:
    Database& m_db;
    Transaction& m_tr;
};

// One version: the statements that add its objects, produced inside the step's transaction
// so that they may depend on the data (a generator starting above the keys in use). The
// statements of one version must not use each other's objects: the engine makes new objects
// usable only once their transaction commits.
struct Step
{
    int version;
    std::function<QStringList(Reader&)> statements;
};

QString sequenceAbove(Reader& r, const char* sequence, const char* table)
{
    return QStringLiteral("CREATE SEQUENCE %1 START WITH %2")
        .arg(QLatin1String(sequence))
        .arg(r.maxKey(QLatin1String(table)));
}

RoleSchema::Catalogue catalogue(Reader& r)
{
    return RoleSchema::read([&r](const QString& sql) { return r.value(sql); });
}

const std::vector<Step>& steps()
{
    static const std::vector<Step> list = {
        // Keys for rows added to the reference lists.
        {1,
         [](Reader& r) {
             return QStringList{
                 sequenceAbove(r, "GEN_TBL_FACULTIES_ID", "TBL_FACULTIES"),
                 sequenceAbove(r, "GEN_TBL_COUNTRIES_ID", "TBL_COUNTRIES"),
                 sequenceAbove(r, "GEN_TBL_PAYS_FROM_ID", "TBL_PAYS_FROM"),
             };
         }},
        // The payments register reads a period newest first: the engine walks this index
        // through the period in that order and stops after the first screen.
        {2,
         [](Reader&) {
             return QStringList{QStringLiteral(
                 "CREATE DESCENDING INDEX IDX_PAYS_DATE_DESC ON TBL_PAYS (DATA_PAY, ID)")};
         }},
        {3, [](Reader&) { return PaySummarySchema::tableStatements(); }},
        {4, [](Reader&) { return PaySummarySchema::keepStatements(); }},
        {5, [](Reader&) { return AuditSchema::tableStatements(); }},
        {6,
         [](Reader& r) {
             return AuditSchema::triggerStatements(
                 [&r](const QString& sql, const QVariantHash& p) { return r.value(sql, p); });
         }},
        {7, [](Reader& r) { return RoleSchema::roleStatements(catalogue(r)); }},
        {8, [](Reader& r) { return RoleSchema::grantStatements(catalogue(r)); }},
        // The student list is read a window at a time from a row's key: the engine walks
        // these in the list's order, either way, and so does a sort by surname. The key
        // closes each so the order is total.
        {9,
         [](Reader&) {
             return QStringList{
                 QStringLiteral("CREATE INDEX IDX_STUDENTS_LIST ON TBL_STUDENTS "
                                "(NAME_STUDENT, SEC_NAME_STUDENT, BIRTH_DATE, ID)"),
                 QStringLiteral("CREATE DESCENDING INDEX IDX_STUDENTS_LIST_DESC ON TBL_STUDENTS "
                                "(NAME_STUDENT, SEC_NAME_STUDENT, BIRTH_DATE, ID)"),
                 QStringLiteral("CREATE INDEX IDX_STUDENTS_SURNAME ON TBL_STUDENTS "
                                "(FAMILY_STUDENT, NAME_STUDENT, SEC_NAME_STUDENT, BIRTH_DATE, ID)"),
                 QStringLiteral("CREATE DESCENDING INDEX IDX_STUDENTS_SURNAME_DESC ON TBL_STUDENTS "
                                "(FAMILY_STUDENT, NAME_STUDENT, SEC_NAME_STUDENT, BIRTH_DATE, ID)"),
             };
         }},
    };
    return list;
}

const char* const kVersionTable = R"SQL(CREATE TABLE TBL_SCHEMA_VERSION (
    VERSION INTEGER NOT NULL,
    APPLIED_AT TIMESTAMP DEFAULT CURRENT_TIMESTAMP,
    PROGRAM_VERSION VARCHAR(30),
    CONSTRAINT PK_TBL_SCHEMA_VERSION PRIMARY KEY (VERSION)
))SQL";

QStringList writeWait()
{
    return {QStringLiteral("write"), QStringLiteral("concurrency"), QStringLiteral("wait")};
}

// Runs read(r) in a short read-only transaction of its own.
template <typename F> auto reading(Database& db, F read)
{
    Transaction tr;
    tr.setDatabase(&db);
    tr.setParams(
        {QStringLiteral("read"), QStringLiteral("read_committed"), QStringLiteral("rec_version")});
    tr.start();
    Reader r(db, tr);
    const auto value = read(r);
    tr.commit();
    return value;
}

bool versionTableExists(Reader& r)
{
    return r
        .value(QStringLiteral("select 1 from RDB$RELATIONS where RDB$RELATION_NAME = "
                              "'TBL_SCHEMA_VERSION'"))
        .isValid();
}

void createVersionTable(Database& db)
{
    if (reading(db, versionTableExists))
        return;
    Transaction tr;
    tr.setDatabase(&db);
    tr.setParams(writeWait());
    tr.start();
    try {
        Reader(db, tr).exec(QString::fromLatin1(kVersionTable));
        tr.commit();
    } catch (const DbError&) {
        if (tr.active())
            tr.rollback();
        // Another computer may have made it at the same moment.
        if (!reading(db, versionTableExists))
            throw;
    }
}

// True when this run applied the step; false when another computer did it meanwhile.
bool applyStep(Database& db, const Step& step)
{
    Transaction tr;
    tr.setDatabase(&db);
    tr.setParams(writeWait());
    tr.start();
    try {
        Reader r(db, tr);
        // The version row first: a second computer upgrading at the same moment waits here
        // for this transaction and then finds the version taken.
        r.exec(QStringLiteral("insert into TBL_SCHEMA_VERSION (VERSION, PROGRAM_VERSION) "
                              "values (:VERSION, :PROGRAM)"),
               {{QStringLiteral("VERSION"), step.version},
                {QStringLiteral("PROGRAM"), QString::fromLatin1(kSelvoraVersion)}});
        for (const QString& sql : step.statements(r))
            r.exec(sql);
        tr.commit();
        return true;
    } catch (const DbError& e) {
        if (tr.active())
            tr.rollback();
        if (e.hasCode(isc_unique_key_violation) || e.hasCode(isc_no_dup))
            return false;
        throw;
    }
}

QString reasonFor(const DbError& e)
{
    if (e.hasCode(isc_no_priv) ||
        (e.hasCode(isc_no_meta_update) && e.message().contains(QLatin1String("permission"))))
        return QStringLiteral("у пользователя базы данных нет прав на изменение её структуры "
                              "(%1)")
            .arg(e.message());
    if (e.hasCode(isc_read_only_database))
        return QStringLiteral("база данных открыта только для чтения");
    return e.message();
}

} // namespace

int SchemaUpgrade::currentVersion()
{
    return steps().back().version;
}

int SchemaUpgrade::storedVersion(Database& db)
{
    return reading(db, [](Reader& r) {
        if (!versionTableExists(r))
            return 0;
        return r.value(QStringLiteral("select coalesce(max(VERSION), 0) from TBL_SCHEMA_VERSION"))
            .toInt();
    });
}

SchemaUpgrade::Result SchemaUpgrade::run(Database& db)
{
    Result result;
    try {
        result.version = storedVersion(db);
        if (result.version >= currentVersion())
            return result;
        createVersionTable(db);
        for (const Step& step : steps()) {
            if (step.version <= result.version)
                continue;
            if (applyStep(db, step))
                ++result.applied;
            result.version = step.version;
        }
        qCInfo(lcDb).noquote() << "database schema upgraded to version" << result.version;
    } catch (const DbError& e) {
        qCWarning(lcDb).noquote() << "database schema not upgraded from version" << result.version
                                  << "-" << e.message();
        result.problem =
            QStringLiteral("Структура базы данных не обновлена до версии %1 (в базе версия %2): "
                           "%3.\nПрограмма работает, но без возможностей, которым нужна новая "
                           "версия (например, правки справочников). Чтобы их включить, "
                           "запустите программу один раз от имени владельца базы данных или "
                           "администратора сервера.")
                .arg(currentVersion())
                .arg(result.version)
                .arg(reasonFor(e));
    }
    return result;
}
