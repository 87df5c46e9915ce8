/*
 * Edits a reference list in a fixed order. Each edit passes through guarded(), which refuses on an
 * old schema. checkedName() then checks the text without the database, and begin() opens a Change
 * and takes the lock row, retrying for a while. Next, requireUnique and requireUnchanged compare
 * what other computers committed with m_rows, the rows last loaded. The write and commit happen in
 * that one Change, which rolls back whenever its scope is left uncommitted. load() then rereads
 * the list; conflict() also reloads before it throws, so m_rows follows the database after a
 * refusal too.
 */
#include "data/ReferenceList.h"

#include "data/Plural.h"
#include "data/ReferenceError.h"
#include "data/TmdData.h"
#include "platform/core/Cp1251.h"
#include "platform/core/Database.h"
#include "platform/core/DbError.h"
#include "platform/core/SqlStatement.h"
#include "platform/core/Transaction.h"

#include <QThread>
#include <QVariant>
#include <ibase.h>

namespace {

// The schema version that adds the generators of the lists' keys.
constexpr int kEditableVersion = 1;

// Every change of any list locks this row for its short transaction. It exists in every
// database the lists may be edited in, and nothing else ever changes it.
const char* const kLockSql = "select VERSION from TBL_SCHEMA_VERSION where VERSION = 1 with lock";

// These are the codes a no-wait transaction gets on a row another transaction holds or has
// changed. begin() retries on them, and guarded() reports them as busy.
bool isLockConflict(const DbError& e)
{
    return e.hasCode(isc_deadlock) || e.hasCode(isc_lock_conflict) ||
           e.hasCode(isc_update_conflict);
}

// This is the key names are compared by, with outer spaces dropped and case folded, so
// «Экономический » and «экономический» count as one name.
QString folded(const QString& name)
{
    return name.trimmed().toCaseFolded();
}

} // namespace

// One short write transaction that sees what other computers have committed; rolled back
// unless committed.
class ReferenceList::Change
{
  public:
    // The transaction starts at once. read_committed with rec_version lets the checks see rows
    // other computers committed after load(), and nowait makes a held row fail at once instead of
    // blocking.
    explicit Change(Database* db)
    {
        m_tr.setDatabase(db);
        m_tr.setParams({QStringLiteral("write"), QStringLiteral("nowait"),
                        QStringLiteral("read_committed"), QStringLiteral("rec_version")});
        m_tr.start();
    }
    // Only a still-active transaction is rolled back, so a committed Change does nothing here. A
    // rollback error is swallowed because a destructor must not throw while another exception may
    // be unwinding.
    ~Change()
    {
        if (!m_tr.active())
            return;
        try {
            m_tr.rollback();
        } catch (const DbError&) {
            // rollback() has let go of the transaction.
        }
    }
    Change(const Change&) = delete;
    Change& operator=(const Change&) = delete;

    // The first row's values, empty when there is none.
    QVariantList row(const QString& sql, const QVariantHash& params = {})
    {
        SqlStatement st;
        prepare(st, sql, params);
        st.execQuery();
        QVariantList out;
        if (!st.eof()) {
            for (int i = 0; i < st.fieldCount(); ++i)
                out << st.value(i);
        }
        st.close();
        return out;
    }
    QList<Row> rows(const QString& sql)
    {
        SqlStatement st;
        prepare(st, sql, {});
        st.execQuery();
        QList<Row> out;
        while (!st.eof()) {
            // Reads exactly two columns, the key and then the name, as the select lists passed to
            // it give them.
            out.append({st.value(0).toInt(), st.value(1).toString()});
            st.next();
        }
        st.close();
        return out;
    }
    void commit() { m_tr.commit(); }

  private:
    // Every statement runs in the Change's own transaction, so the checks, the write and the lock
    // taken in begin() all belong to one commit.
    void prepare(SqlStatement& st, const QString& sql, const QVariantHash& params)
    {
        st.setDatabase(m_tr.database());
        st.setTransaction(&m_tr);
        st.setSql(sql);
        for (auto it = params.begin(); it != params.end(); ++it)
            st.setParam(it.key(), it.value());
    }

    Transaction m_tr;
};

// The table is kept by reference; the ReferenceTable descriptions are function statics, so they
// outlive any list.
ReferenceList::ReferenceList(const ReferenceTable& table, TmdData* md) : m_table(table), m_md(md) {}

Database* ReferenceList::db() const
{
    return m_md->DB;
}

bool ReferenceList::editable() const
{
    // Any database at version 1 or above can be edited.
    return m_md->schemaVersion() >= kEditableVersion;
}

QString ReferenceList::readOnlyText()
{
    return QStringLiteral("Справочники можно только просматривать: структура базы данных не "
                          "обновлена до версии, в которой их можно изменять. Чтобы включить "
                          "правку, запустите программу один раз от имени владельца базы данных "
                          "или администратора сервера.");
}

void ReferenceList::setLockWait(int attempts, int intervalMs)
{
    // The clamps make begin() try at least once and never sleep a negative time. With the
    // defaults, a change sleeps 39 × 50 ms = 1.95 s before giving up, since no sleep follows the
    // 40th attempt.
    m_lockAttempts = qMax(1, attempts);
    m_lockIntervalMs = qMax(0, intervalMs);
}

void ReferenceList::load()
{
    Transaction tr;
    tr.setDatabase(db());
    tr.setParams(
        {QStringLiteral("read"), QStringLiteral("read_committed"), QStringLiteral("rec_version")});
    tr.start();
    SqlStatement st;
    st.setDatabase(db());
    st.setTransaction(&tr);
    // Table and column names come from the fixed descriptions, never from input.
    st.setSql(QStringLiteral("select ID, coalesce(%1, '') from %2 where ID > 0 order by 2, 1")
                  .arg(m_table.nameColumn, m_table.table));
    st.execQuery();
    // The name column's size as the statement describes it; checkedName() uses it as the length
    // limit through maxLength().
    m_maxLength = st.field(1).size;
    QList<Row> rows;
    while (!st.eof()) {
        rows.append({st.value(0).toInt(), st.value(1).toString()});
        st.next();
    }
    st.close();
    tr.commit();
    // m_rows is replaced only after the read and commit succeeded, so a failing load keeps the
    // previous rows.
    m_rows = rows;
}

int ReferenceList::indexOf(int id) const
{
    for (qsizetype i = 0; i < m_rows.size(); ++i) {
        if (m_rows[i].id == id)
            return int(i);
    }
    return -1;
}

int ReferenceList::maxLength()
{
    // 0 means load() has not run yet, so the first call reads the list to learn the size.
    if (m_maxLength <= 0)
        load();
    return m_maxLength;
}

void ReferenceList::requireEditable() const
{
    if (!editable())
        throw ReferenceError(ReferenceError::Kind::ReadOnly, readOnlyText());
}

QString ReferenceList::checkedName(const QString& typed)
{
    const QString name = typed.trimmed();
    // refuse always throws, so the first failed check ends the validation.
    auto refuse = [](const QString& message) {
        throw ReferenceError(ReferenceError::Kind::InvalidName, message);
    };
    if (name.isEmpty())
        refuse(QStringLiteral("Введите название %1.").arg(m_table.genitive));
    // For example, « <без факультета> » is refused here against «<Без факультета>», because both
    // fold to the same key.
    for (const QString& reserved : m_table.reservedNames) {
        if (folded(reserved) == folded(name))
            refuse(QStringLiteral("«%1» — служебная строка списков программы, такое название "
                                  "выбрать нельзя.")
                       .arg(reserved));
    }
    const QString bad = Cp1251::unencodable(name);
    if (!bad.isEmpty())
        refuse(Cp1251::refusalMessage(bad));
    // The length is counted on the trimmed name. A 31-character name against a 30-character column
    // reads «…слишком длинное: 31 символ, а можно не больше 30», because 31 takes the one form.
    const int max = maxLength();
    if (name.size() > max)
        refuse(QStringLiteral("Название %1 слишком длинное: %2, а можно не больше %3.")
                   .arg(m_table.genitive,
                        Plural::count(name.size(), QStringLiteral("символ"),
                                      QStringLiteral("символа"), QStringLiteral("символов")))
                   .arg(max));
    return name;
}

const ReferenceList::Row& ReferenceList::seenRow(int id) const
{
    const int i = indexOf(id);
    // An unknown key is reported as a database error, not as a refusal of the clerk's input.
    if (i < 0)
        throw DbError(QStringLiteral("В списке нет строки с ключом %1").arg(id));
    return m_rows[i];
}

void ReferenceList::conflict(const QString& message)
{
    // A failed reread is dropped so that the conflict itself is what gets thrown.
    try {
        load();
    } catch (const DbError&) {
        // The conflict is what the clerk must hear about; the rows are read at the next try.
    }
    throw ReferenceError(ReferenceError::Kind::Conflict, message);
}

void ReferenceList::requireUnique(Change& change, const QString& name, int exceptId)
{
    // These rows are read after begin() took the lock, so no other change of the lists can add the
    // same name between this check and the commit.
    const QList<Row> now =
        change.rows(QStringLiteral("select ID, coalesce(%1, '') from %2 where ID > 0")
                        .arg(m_table.nameColumn, m_table.table));
    for (const Row& other : now) {
        if (other.id == exceptId || folded(other.name) != folded(name))
            continue;
        // Shown to the clerk already, or brought in by another computer meanwhile.
        const int seen = indexOf(other.id);
        // When the clerk's list already shows this row under the name, it is a plain refusal.
        // Otherwise another computer added or renamed the row since load(), and conflict() reloads
        // the list so the clerk sees it.
        if (seen >= 0 && folded(m_rows[seen].name) == folded(name))
            throw ReferenceError(ReferenceError::Kind::InvalidName,
                                 QStringLiteral("%1 «%2» уже есть в списке.")
                                     .arg(m_table.noun, other.name.trimmed()));
        conflict(QStringLiteral("%1 «%2» только что %3 в список на другом компьютере. Ваше "
                                "изменение не сохранено.")
                     .arg(m_table.noun, other.name.trimmed(),
                          m_table.gendered(QStringLiteral("внесён"), QStringLiteral("внесена"))));
    }
}

void ReferenceList::requireUnchanged(Change& change, const Row& seen, const QString& tail)
{
    const QVariantList now =
        change.row(QStringLiteral("select coalesce(%1, '') from %2 where ID = :ID")
                       .arg(m_table.nameColumn, m_table.table),
                   {{QStringLiteral("ID"), seen.id}});
    if (now.isEmpty())
        conflict(QStringLiteral("%1 «%2» %3 на другом компьютере. %4")
                     .arg(m_table.noun, seen.name,
                          m_table.gendered(QStringLiteral("удалён"), QStringLiteral("удалена")),
                          tail));
    const QString name = now.first().toString();
    // The names are compared exactly, not folded, so a change of letter case made elsewhere also
    // counts as a conflict.
    if (name != seen.name)
        conflict(QStringLiteral("%1 «%2» %3 на другом компьютере в «%4». %5")
                     .arg(m_table.noun, seen.name,
                          m_table.gendered(QStringLiteral("переименован"),
                                           QStringLiteral("переименована")),
                          name, tail));
}

int ReferenceList::nextKey(Change& change)
{
    const QString next = QStringLiteral("select gen_id(%1, %2) from RDB$DATABASE");
    // If gen_id gives 5 but max(ID) is 8, the second call steps by 8 − 5 + 1 = 4 and returns 9,
    // one past the largest key.
    qint64 key = change.row(next.arg(m_table.generator).arg(1)).value(0).toLongLong();
    // A row put in by hand may hold the key the generator gives: step over every key in use.
    const qint64 used =
        change.row(QStringLiteral("select coalesce(max(ID), 0) from %1").arg(m_table.table))
            .value(0)
            .toLongLong();
    if (key <= used)
        key = change.row(next.arg(m_table.generator).arg(used - key + 1)).value(0).toLongLong();
    return int(key);
}

void ReferenceList::commit(Change& change)
{
    if (m_beforeCommit)
        m_beforeCommit();
    change.commit();
}

std::unique_ptr<ReferenceList::Change> ReferenceList::begin()
{
    // Each attempt opens a fresh Change. The failed one is destroyed, rolling back, before the
    // sleep, so nothing is held while waiting.
    for (int attempt = 1;; ++attempt) {
        auto change = std::make_unique<Change>(db());
        try {
            // An empty result means the row for version 1 is missing, so the lock cannot be taken
            // and the database counts as read-only.
            if (change->row(QString::fromLatin1(kLockSql)).isEmpty())
                throw ReferenceError(ReferenceError::Kind::ReadOnly, readOnlyText());
            return change;
        } catch (const DbError& e) {
            // Other database errors go to the caller unchanged; the Change's destructor rolls it
            // back.
            if (!isLockConflict(e))
                throw;
        }
        change.reset();
        // After the last attempt, conflict() reloads and throws, which ends the loop; with one
        // attempt, no sleep ever happens.
        if (attempt >= m_lockAttempts)
            conflict(busyText());
        QThread::msleep(ulong(m_lockIntervalMs));
    }
}

QString ReferenceList::busyText()
{
    return QStringLiteral("Справочники сейчас изменяют на другом компьютере. Повторите попытку "
                          "через несколько секунд.");
}

template <typename F> auto ReferenceList::guarded(F work)
{
    // The check comes before any work, so a read-only database is never sent a change.
    requireEditable();
    try {
        return work();
    } catch (const DbError& e) {
        // A row another program holds; with the lock taken no change of ours can.
        if (isLockConflict(e))
            conflict(busyText());
        // By the time this catch runs, the lambda's Change has already been destroyed and rolled
        // back.
        throw;
    }
}

int ReferenceList::add(const QString& typedName)
{
    return guarded([&] {
        const QString name = checkedName(typedName);
        int id = 0;
        {
            const auto change = begin();
            // 0 excludes no row, because every listed key is above 0.
            requireUnique(*change, name, 0);
            id = nextKey(*change);
            change->row(QStringLiteral("insert into %1 (ID, %2) values (:ID, :NAME)")
                            .arg(m_table.table, m_table.nameColumn),
                        {{QStringLiteral("ID"), id}, {QStringLiteral("NAME"), name}});
            commit(*change);
        }
        // This runs after the Change's scope closed, so the lock is released before the reread in
        // a transaction of its own.
        load();
        return id;
    });
}

bool ReferenceList::rename(int id, const QString& typedName)
{
    return guarded([&] {
        const Row seen = seenRow(id);
        const QString name = checkedName(typedName);
        // The comparison is exact, so a change of case alone, as from «экономический» to
        // «Экономический», is still written. requireUnique skips the row's own key for that case.
        if (name == seen.name)
            return false;
        {
            const auto change = begin();
            const QString tail = QStringLiteral("Ваше изменение не сохранено.");
            requireUnchanged(*change, seen, tail);
            requireUnique(*change, name, id);
            // The update matches the previous name as well as the key, and returns ID, so an empty
            // or null result means nothing was updated.
            const QVariantList changed = change->row(
                QStringLiteral("update %1 set %2 = :NAME where ID = :ID and coalesce(%2, '') = "
                               ":PREV_NAME returning ID")
                    .arg(m_table.table, m_table.nameColumn),
                {{QStringLiteral("ID"), id},
                 {QStringLiteral("NAME"), name},
                 {QStringLiteral("PREV_NAME"), seen.name}});
            // requireUnchanged throws when the row was deleted or renamed. If it passes anyway,
            // the failure is reported as busy.
            if (changed.isEmpty() || changed.first().isNull()) {
                requireUnchanged(*change, seen, tail);
                conflict(busyText());
            }
            commit(*change);
        }
        load();
        return true;
    });
}

void ReferenceList::remove(int id)
{
    guarded([&] {
        const Row seen = seenRow(id);
        {
            const auto change = begin();
            requireUnchanged(*change, seen, QStringLiteral("Ничего не удалено."));
            // Counts the using rows through the table's usageSql. With 21 students a faculty's
            // refusal reads «Факультет указан у 21 студента…», because 21 takes the one form.
            const qint64 used =
                change->row(m_table.usageSql, {{QStringLiteral("ID"), id}}).value(0).toLongLong();
            if (used > 0)
                throw ReferenceError(
                    ReferenceError::Kind::InUse,
                    m_table.usedText.arg(
                        Plural::count(used, m_table.usedOne, m_table.usedFew, m_table.usedMany)));
            change->row(QStringLiteral("delete from %1 where ID = :ID").arg(m_table.table),
                        {{QStringLiteral("ID"), id}});
            commit(*change);
        }
        load();
        // guarded() returns what the work returns; this 0 is discarded.
        return 0;
    });
}
