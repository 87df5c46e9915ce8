/*
 * Reads change-log entries from TBL_AUDIT, joined to the payment and student each belongs to, in
 * short read-only transactions that see others' commits. log and studentHistory build a statement
 * that asks for limit+1 rows, so read can fill a page of limit entries and set more when the extra
 * row exists. read decodes each row into an AuditEntry, recovering payment dates and student names
 * from the logged changes. fillFromNeighbours then fills the remaining gaps from other entries on
 * the same page. users and keyNames supply the user list for a period and the names behind key
 * columns.
 */
#include "data/AuditQuery.h"

#include "platform/core/SqlStatement.h"
#include "platform/core/Transaction.h"

namespace {

// %1 takes the row cap, "first N". The left joins keep entries whose payment or student no longer
// exists, with those columns null, and read indexes the columns 0 to 13 in this order.
const char* const kColumns = R"SQL(select %1
  A.ID, A.CHANGED_AT, A.USER_NAME, A.ROLE_NAME, A.CLIENT_ADDRESS, A.CLIENT_HOST, A.TABLE_NAME,
  A.ROW_ID, A.STUDENT_ID, A.ACTION, A.CHANGES, P.DATA_PAY, S.FAMILY_STUDENT, S.NAME_STUDENT
from TBL_AUDIT A
left join TBL_PAYS P on A.TABLE_NAME = 'TBL_PAYS' and P.ID = A.ROW_ID
left join TBL_STUDENTS S on S.ID = A.STUDENT_ID
)SQL";

// A short read-only transaction that sees what others have committed.
class ReadTransaction
{
  public:
    explicit ReadTransaction(Database* db)
    {
        m_tr.setDatabase(db);
        // read_committed with rec_version lets each read see the latest committed versions; nowait
        // makes a lock conflict fail at once instead of waiting.
        m_tr.setParams({QStringLiteral("read"), QStringLiteral("read_committed"),
                        QStringLiteral("rec_version"), QStringLiteral("isc_tpb_nowait")});
        m_tr.start();
    }
    ~ReadTransaction()
    {
        // The transaction only reads, so committing just ends it.
        if (m_tr.active())
            m_tr.commit();
    }
    Transaction* get() { return &m_tr; }

  private:
    Transaction m_tr;
};

void bind(SqlStatement& st, const QVariantHash& params)
{
    // Only the names the statement declares are bound, so users() can pass the full params() hash;
    // a declared name absent from the hash gets an invalid QVariant.
    const QStringList names = st.paramNames();
    for (const QString& n : names)
        st.setParam(n, params.value(n));
}

std::optional<QString> changed(const AuditEntry& e, const QString& column)
{
    // Gives the after value when present, else the before value, and nullopt when the column is
    // not in the entry's changes.
    for (const AuditSchema::ColumnChange& c : e.changes) {
        if (c.column == column)
            return c.after ? c.after : c.before;
    }
    return std::nullopt;
}

QString fullName(const QString& family, const QString& name)
{
    // Trimming after the join drops the space when one part is empty: (" Smith ", "") gives
    // "Smith", and two empty parts give "".
    return QStringList{family.trimmed(), name.trimmed()}.join(QLatin1Char(' ')).trimmed();
}

// Dates and names the entries do not carry themselves, from the other entries read with them.
void fillFromNeighbours(QList<AuditEntry>& entries)
{
    // The first pass collects known dates by payment row and names by student id; the second fills
    // entries lacking them, so an update that never touched the date can take the one an insert of
    // the same payment logged.
    QHash<int, QDate> payDates;
    QHash<int, QString> names;
    for (const AuditEntry& e : std::as_const(entries)) {
        if (e.table == QLatin1String("TBL_PAYS") && e.payDate.isValid())
            payDates.insert(e.rowId, e.payDate);
        if (!e.studentName.isEmpty() && e.studentId.isValid())
            names.insert(e.studentId.toInt(), e.studentName);
    }
    for (AuditEntry& e : entries) {
        if (e.table == QLatin1String("TBL_PAYS") && !e.payDate.isValid())
            e.payDate = payDates.value(e.rowId);
        if (e.studentName.isEmpty() && !e.studentId.isNull())
            e.studentName = names.value(e.studentId.toInt());
    }
}

} // namespace

AuditQuery::AuditQuery(Database* db) : m_db(db) {}

// The statement is expected to ask for limit+1 rows; with limit 50, the 51st row sets more and is
// not added.
AuditPage AuditQuery::read(const QString& sql, const QVariantHash& params, int limit) const
{
    ReadTransaction tr(m_db);
    SqlStatement st;
    st.setDatabase(m_db);
    st.setTransaction(tr.get());
    st.setSql(sql);
    bind(st, params);
    st.execQuery();
    AuditPage page;
    for (; !st.eof(); st.next()) {
        if (page.entries.size() >= limit) {
            page.more = true;
            break;
        }
        AuditEntry e;
        e.id = st.value(0).toLongLong();
        e.changedAt = st.value(1).toDateTime();
        e.user = st.value(2).toString().trimmed();
        e.role = st.value(3).toString().trimmed();
        // The engine's "NONE" is treated as no role.
        if (e.role == QLatin1String("NONE"))
            e.role.clear();
        e.clientAddress = st.value(4).toString().trimmed();
        e.clientHost = st.value(5).toString().trimmed();
        e.table = st.value(6).toString().trimmed();
        e.rowId = st.value(7).toInt();
        e.studentId = st.value(8);
        const QString action = st.value(9).toString();
        e.action = action == QLatin1String("I")   ? AuditAction::Insert
                   : action == QLatin1String("D") ? AuditAction::Delete
                                                  : AuditAction::Update;
        e.changes = AuditSchema::decodeChanges(st.value(10).toString());
        if (e.table == QLatin1String("TBL_PAYS")) {
            const std::optional<QString> date = changed(e, QStringLiteral("DATA_PAY"));
            // A logged DATA_PAY value wins over the joined payment's date; it is parsed as
            // dd.MM.yyyy, and text in another form gives an invalid date.
            e.payDate = date ? QDate::fromString(*date, QStringLiteral("dd.MM.yyyy"))
                             : st.value(11).toDate();
        }
        e.studentName = fullName(st.value(12).toString(), st.value(13).toString());
        // When a student row's student is gone from the join, the name comes from the logged
        // FAMILY_STUDENT and NAME_STUDENT values.
        if (e.studentName.isEmpty() && e.table == QLatin1String("TBL_STUDENTS"))
            e.studentName =
                fullName(changed(e, QStringLiteral("FAMILY_STUDENT")).value_or(QString()),
                         changed(e, QStringLiteral("NAME_STUDENT")).value_or(QString()));
        page.entries << e;
    }
    st.close();
    // Gaps are filled only from entries on this page, after the cursor is closed.
    fillFromNeighbours(page.entries);
    return page;
}

AuditPage AuditQuery::studentHistory(int studentId, int limit) const
{
    // limit 20 gives "first 21"; ordering by ID descending puts the newest first.
    const QString sql =
        QString::fromLatin1(kColumns).arg(QStringLiteral("first %1").arg(limit + 1)) +
        QStringLiteral("where A.STUDENT_ID = :STUDENT_ID\norder by A.ID desc");
    return read(sql, {{QStringLiteral("STUDENT_ID"), studentId}}, limit);
}

QString AuditQuery::logSql(const AuditLogFilter& filter, int limit)
{
    QStringList terms;
    if (filter.from.isValid())
        terms << QStringLiteral("A.CHANGED_AT >= :DATE_FROM");
    if (filter.to.isValid())
        terms << QStringLiteral("A.CHANGED_AT < :DATE_AFTER");
    if (!filter.user.isEmpty())
        terms << QStringLiteral("A.USER_NAME = :USER_NAME");
    if (!filter.table.isEmpty())
        terms << QStringLiteral("A.TABLE_NAME = :TABLE_NAME");
    QString sql = QString::fromLatin1(kColumns).arg(QStringLiteral("first %1").arg(limit + 1));
    if (!terms.isEmpty())
        sql +=
            QStringLiteral("where ") + terms.join(QStringLiteral("\n  and ")) + QLatin1Char('\n');
    // The order of the time index, so the engine stops after the first screen.
    return sql + QStringLiteral("order by A.CHANGED_AT desc, A.ID desc");
}

QVariantHash AuditQuery::params(const AuditLogFilter& filter)
{
    QVariantHash p;
    if (filter.from.isValid())
        p.insert(QStringLiteral("DATE_FROM"), QDateTime(filter.from, QTime(0, 0)));
    if (filter.to.isValid())
        p.insert(QStringLiteral("DATE_AFTER"), QDateTime(filter.to.addDays(1), QTime(0, 0)));
    if (!filter.user.isEmpty())
        p.insert(QStringLiteral("USER_NAME"), filter.user);
    if (!filter.table.isEmpty())
        p.insert(QStringLiteral("TABLE_NAME"), filter.table);
    return p;
}

AuditPage AuditQuery::log(const AuditLogFilter& filter, int limit) const
{
    return read(logSql(filter, limit), params(filter), limit);
}

QStringList AuditQuery::users(const QDate& from, const QDate& to) const
{
    // A filter carrying only the period lets params() supply the same date parameters; its empty
    // user and table add none.
    AuditLogFilter f;
    f.from = from;
    f.to = to;
    QStringList terms;
    if (from.isValid())
        terms << QStringLiteral("CHANGED_AT >= :DATE_FROM");
    if (to.isValid())
        terms << QStringLiteral("CHANGED_AT < :DATE_AFTER");
    const QString sql =
        QStringLiteral("select distinct USER_NAME from TBL_AUDIT ") +
        (terms.isEmpty() ? QString()
                         : QStringLiteral("where ") + terms.join(QStringLiteral(" and "))) +
        QStringLiteral(" order by 1");
    ReadTransaction tr(m_db);
    SqlStatement st;
    st.setDatabase(m_db);
    st.setTransaction(tr.get());
    st.setSql(sql);
    bind(st, params(f));
    QStringList names;
    for (st.execQuery(); !st.eof(); st.next()) {
        // Null user names are left out.
        if (!st.value(0).isNull())
            names << st.value(0).toString().trimmed();
    }
    st.close();
    return names;
}

QHash<QString, QHash<QString, QString>> AuditQuery::keyNames() const
{
    // Each triple is the key column, its table and that table's name column.
    static const char* const lists[][3] = {{"FACULTY_ID", "TBL_FACULTIES", "NAME_FACULTY"},
                                           {"COUNTRY_ID", "TBL_COUNTRIES", "NAME_COUNTRY"},
                                           {"PAY_FROM_ID", "TBL_PAYS_FROM", "NAME_PAY_FROM"}};
    QHash<QString, QHash<QString, QString>> names;
    ReadTransaction tr(m_db);
    for (const auto& list : lists) {
        SqlStatement st;
        st.setDatabase(m_db);
        st.setTransaction(tr.get());
        // Names from the fixed list above.
        st.setSql(QStringLiteral("select ID, %1 from %2")
                      .arg(QLatin1String(list[2]), QLatin1String(list[1])));
        // A key table with no rows still leaves an empty map under its column.
        QHash<QString, QString>& map = names[QLatin1String(list[0])];
        for (st.execQuery(); !st.eof(); st.next())
            map.insert(st.value(0).toString(), st.value(1).toString());
        st.close();
    }
    // A payment's source 0 is no source at all, named as the register names it.
    names[QStringLiteral("PAY_FROM_ID")].insert(QStringLiteral("0"),
                                                QStringLiteral("<без источника>"));
    return names;
}
