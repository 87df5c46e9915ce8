#pragma once

#include "db/AuditSchema.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

class Database;

enum class AuditAction
{
    Insert,
    Update,
    Delete,
};

// One entry of the change log: who changed which row of which table, when, and how.
struct AuditEntry
{
    qint64 id = 0;
    QDateTime changedAt;
    QString user;
    // The role as the engine reports it; empty without one.
    QString role;
    QString clientAddress;
    QString clientHost;
    QString table;
    int rowId = 0;
    // The student the row belongs to; null for the reference lists.
    QVariant studentId;
    AuditAction action = AuditAction::Update;
    QList<AuditSchema::ColumnChange> changes;
    // A payment's date: as the entry wrote it, else as the payment stands, else as another
    // entry read with it wrote it; invalid when none of them tells.
    QDate payDate;
    // "Фамилия Имя" of the student, as the student stands or as the entry recorded them.
    QString studentName;
};

// What the log shows: a period of days (either end open when invalid), one user and one
// table (empty: all).
struct AuditLogFilter
{
    QDate from;
    QDate to;
    QString user;
    QString table;
};

// A screen of entries, newest first; more is set when further entries match.
struct AuditPage
{
    QList<AuditEntry> entries;
    bool more = false;
};

// Reads the change log in short read-only transactions of its own, so each read sees what
// other computers have committed. Reads are capped: the caller names how many entries it takes.
// Database failures come as DbError with the engine's text.
class AuditQuery
{
  public:
    explicit AuditQuery(Database* db);

    // The student's own changes and those of their payments, deleted ones included.
    AuditPage studentHistory(int studentId, int limit) const;
    AuditPage log(const AuditLogFilter& filter, int limit) const;
    // The users with entries in the period, by name.
    QStringList users(const QDate& from, const QDate& to) const;
    // The names of the keys a row may hold, by column (FACULTY_ID, COUNTRY_ID, PAY_FROM_ID),
    // each a map of key text to name.
    QHash<QString, QHash<QString, QString>> keyNames() const;

    // The log's statement for filter, its first limit+1 entries; parameters as params() gives.
    static QString logSql(const AuditLogFilter& filter, int limit);
    static QVariantHash params(const AuditLogFilter& filter);

  private:
    AuditPage read(const QString& sql, const QVariantHash& params, int limit) const;

    Database* m_db;
};
