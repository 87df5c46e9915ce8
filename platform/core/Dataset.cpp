/*
 * Holds the rows of a SELECT as raw output messages of m_select and decodes a field only when it
 * is read; an empty QByteArray marks the row being inserted. In plain mode rows are read forward
 * from m_select in blocks. In windowed mode the rows are a window on a keyset order (SeekOrder):
 * the m_ahead and m_behind cursors work through step lists to extend it downward or upward, and
 * seekFirst, seekLast and seekKey rebuild it between beginReposition() and endReposition(). Edits
 * live in m_edit until post() runs the insert or update SQL, commits, and re-reads the row. Master
 * scrolls, transaction restarts and renewed connections each re-read or suspend the set, and
 * RowChangeGuard keeps views from moving the current row while rows change.
 */
#include "platform/core/Dataset.h"

#include "platform/core/DbErrorWords.h"

#include "platform/core/Database.h"
#include "platform/core/DbError.h"
#include "platform/core/SqlStatement.h"
#include "platform/core/StatementCache.h"
#include "platform/core/Transaction.h"
#include "platform/core/ValueOrder.h"

#include <QDate>
#include <QRegularExpression>
#include <algorithm>
#include <numeric>

namespace {

// Restores the previous value rather than false, so a guard nested inside another (fetchMore
// during open) does not end the outer one's protection early.
struct RowChangeGuard
{
    bool& flag;
    bool previous;
    explicit RowChangeGuard(bool& f) : flag(f), previous(f) { flag = true; }
    ~RowChangeGuard() { flag = previous; }
};

} // namespace

Dataset::Dataset(QObject* parent)
    : RecordSet(parent), m_select(new SqlStatement(this)), m_cursors(new StatementCache(8, this))
{
    // Single-shot: master scrolls restart the delay, and only the last row reached triggers a
    // detail reload.
    m_detailTimer.setSingleShot(true);
    connect(&m_detailTimer, &QTimer::timeout, this, &Dataset::reloadFromMaster);
}

Dataset::~Dataset() = default;

void Dataset::setDatabase(Database* db)
{
    if (m_db)
        QObject::disconnect(m_db, &Database::reconnected, this, nullptr);
    m_db = db;
    if (m_db)
        connect(m_db, &Database::reconnected, this, &Dataset::connectionRenewed);
    // The edit transaction must follow the set to the same database.
    if (m_editTr)
        m_editTr->setDatabase(db);
    m_select->setDatabase(db);
    m_cursors->setDatabase(db);
}

void Dataset::setTransaction(Transaction* tr)
{
    if (m_tr)
        QObject::disconnect(m_tr, &Transaction::aboutToRestart, this, nullptr);
    m_tr = tr;
    if (m_tr) {
        // Runs before the shared transaction restarts, while its cursors still exist. A windowed
        // set records where to resume; a plain set reads everything left, since its cursor would
        // not survive.
        connect(m_tr, &Transaction::aboutToRestart, this, [this] {
            try {
                if (isOpen() && windowed())
                    suspendCursors();
                else if (isOpen())
                    fetchAll();
            } catch (const DbError&) {
                // What could not be read is gone with the cursor; the rows read stay.
            }
        });
    }
    m_select->setTransaction(tr);
    m_cursors->setTransaction(tr);
}

void Dataset::connectionRenewed()
{
    // The flag also stops a second renewal from queueing another re-read.
    if (!isOpen() || m_readAgainPending)
        return;
    m_readAgainPending = true;
    // While editing, post() or cancel() calls scheduleReadAgain() once the edit ends, so the
    // user's pending changes are not lost.
    if (!isEditing())
        scheduleReadAgain();
}

void Dataset::scheduleReadAgain()
{
    // Not inside the statement that found the connection lost: once the event loop is back.
    if (m_readAgainPending)
        QMetaObject::invokeMethod(this, &Dataset::readAgain, Qt::QueuedConnection);
}

void Dataset::readAgain()
{
    if (!m_readAgainPending || isEditing())
        return;
    m_readAgainPending = false;
    if (!isOpen())
        return;
    // The row is found again by its key, m_genField or else ID. For example, current row 12
    // holding ID 507 is located by 507 after reopening; if that row is gone, row 12 is used
    // instead, clamped to the last row when fewer remain.
    const QString keyName = !m_genField.isEmpty() ? m_genField : QStringLiteral("ID");
    const int keyField = fieldIndex(keyName);
    const QVariant key = keyField >= 0 ? value(m_current, keyField) : QVariant();
    const int row = m_current;
    try {
        close();
        open();
        if (key.isNull() || !locate(keyName, key))
            setCurrentRow(row);
    } catch (const DbError& e) {
        emitFailed(e);
    }
}

void Dataset::emitFailed(const DbError& error)
{
    const DbErrorWords words = DbErrorWords::of(error);
    emit failed(words.text, words.details);
}

void Dataset::setSelectSql(const QString& sql)
{
    m_selectText = sql;
    // A new query may read another table, so the column defaults are looked up again on the next
    // insert.
    m_defaultsRead = false;
    m_activeSelect = effectiveSelect();
}

void Dataset::setGeneratorKey(const QString& field, const QString& generator)
{
    m_genField = field.toUpper();
    m_generator = generator;
}

void Dataset::setMaster(Dataset* master, int delayMs)
{
    m_master = master;
    m_detailTimer.setInterval(delayMs);
    // The master's open reloads the detail at once; scrolls go through the delay timer.
    connect(master, &Dataset::afterOpen, this, &Dataset::reloadFromMaster);
    connect(master, &Dataset::afterScroll, this, &Dataset::masterScrolled);
    // When the master closes, a pending detail edit is saved first, or cancelled if saving fails,
    // so closing never throws from this slot.
    connect(master, &Dataset::afterClose, this, [this] {
        m_detailTimer.stop();
        if (isEditing()) {
            try {
                post();
            } catch (const DbError& e) {
                emitFailed(e);
                cancel();
            }
        }
        close();
    });
}

void Dataset::syncWithMaster()
{
    // Forces a delayed reload to happen now, for callers that need detail rows matching the
    // master's current row.
    if (m_detailTimer.isActive()) {
        m_detailTimer.stop();
        reloadFromMaster();
    }
}

int Dataset::masterId() const
{
    // 0 rather than null when there is no master row.
    if (!m_master || m_master->currentRow() < 0)
        return 0;
    return m_master->value(QStringLiteral("ID")).toInt();
}

void Dataset::masterScrolled()
{
    if (m_master && m_master->isOpen())
        m_detailTimer.start();
}

void Dataset::reloadFromMaster()
{
    m_detailTimer.stop();
    if (!m_master || !m_master->isOpen())
        return;
    const QVariant id = m_master->currentRow() < 0 ? QVariant() : m_master->value("ID");
    // Scrolling back to the master row already loaded costs no reopen.
    if (isOpen() && id == m_loadedMasterId)
        return;
    try {
        if (isEditing())
            post();
        close();
        open();
    } catch (const DbError& e) {
        emitFailed(e);
    }
}

void Dataset::addCondition(const QString& name, const QString& text)
{
    m_conditions.append({name, text, false});
}

void Dataset::setConditionEnabled(const QString& name, bool on)
{
    for (Condition& c : m_conditions) {
        if (c.name == name)
            c.enabled = on;
    }
}

bool Dataset::conditionEnabled(const QString& name) const
{
    for (const Condition& c : m_conditions) {
        if (c.name == name)
            return c.enabled;
    }
    return false;
}

void Dataset::applyConditions()
{
    m_activeSelect = effectiveSelect();
}

QString Dataset::effectiveSelect() const
{
    // Windowed sets are always composed, because their order comes from m_order. A plain set with
    // no enabled condition runs the text exactly as given.
    if (windowed())
        return composeSelect(QString(), m_order.orderBy(false));
    bool any = false;
    for (const Condition& c : m_conditions)
        any = any || c.enabled;
    return any ? composeSelect(QString(), QString()) : m_selectText;
}

QString Dataset::walkPlan(bool descending) const
{
    // Plans are keyed by the first order column's expression; the pair holds the ascending plan
    // first and the descending one second.
    const auto it = m_walkPlans.constFind(m_order.columns().first().expression);
    if (it == m_walkPlans.cend())
        return QString();
    return descending ? it->second : it->first;
}

QString Dataset::composeSelect(const QString& condition, const QString& order, bool unordered,
                               const QString& plan) const
{
    QString extra;
    for (const Condition& c : m_conditions) {
        if (c.enabled)
            extra += QStringLiteral("\nand (") + c.text + QLatin1Char(')');
    }
    if (!condition.isEmpty())
        extra += QStringLiteral("\nand (") + condition + QLatin1Char(')');
    static const QRegularExpression orderBy(QStringLiteral("\\border\\s+by\\b"),
                                            QRegularExpression::CaseInsensitiveOption);
    qsizetype cut = m_selectText.size();
    // The loop keeps the last "order by" match, so one inside a subquery earlier in the text does
    // not cut the statement.
    for (auto it = orderBy.globalMatch(m_selectText); it.hasNext();)
        cut = it.next().capturedStart();
    QString head = m_selectText.left(cut);
    while (!head.isEmpty() && head.back().isSpace())
        head.chop(1);
    static const QRegularExpression where(QStringLiteral("\\bwhere\\b"),
                                          QRegularExpression::CaseInsensitiveOption);
    // mid(5) drops the leading "\nand ". For "select * from T order by NAME" with condition A=1
    // the result is "select * from T\nwhere (A=1)\n\norder by NAME".
    if (!extra.isEmpty() && !where.match(head).hasMatch())
        extra = QStringLiteral("\nwhere ") + extra.mid(5);
    // Unordered text carries no plan and no order, which fits a single-row lookup by key.
    if (unordered)
        return head + extra;
    if (!plan.isEmpty())
        extra += QStringLiteral("\nplan ") + plan;
    const QString tail =
        order.isEmpty() ? m_selectText.mid(cut) : QStringLiteral("order by ") + order;
    return head + extra + QStringLiteral("\n\n") + tail;
}

void Dataset::setListOrder(const SeekOrder& order, const QHash<QString, QString>& sortExpressions)
{
    // m_listOrder keeps the list's own order, and sortBy() builds temporary orders on top of it.
    m_listOrder = m_order = order;
    m_sortExpressions.clear();
    for (auto it = sortExpressions.cbegin(); it != sortExpressions.cend(); ++it)
        m_sortExpressions.insert(it.key().toUpper(), it.value());
    m_sortField.clear();
    m_activeSelect = effectiveSelect();
}

QVector<QVariant> Dataset::orderValues(const QByteArray& raw) const
{
    // These are the values of the order's columns in that row, which SeekOrder::after and before
    // turn into conditions for the next or previous rows.
    QVector<QVariant> values;
    for (const SeekOrder::Column& c : m_order.columns())
        values << m_select->decode(raw, fieldIndex(c.field));
    return values;
}

QVariant Dataset::keyOf(int row) const
{
    if (!windowed() || row < 0 || row >= int(m_rows.size()))
        return QVariant();
    // The last order column is the unique key that identifies a row across repositioning.
    return value(row, fieldIndex(m_order.columns().last().field));
}

void Dataset::closeCursors(SqlStatement* a, SqlStatement* b)
{
    for (SqlStatement* st : {a, b}) {
        if (st)
            st->close();
    }
}

void Dataset::openStep(SqlStatement*& st, const SeekOrder::Step& step, Reading reading)
{
    const QString sql =
        reading == Reading::ByKey
            ? composeSelect(step.condition, QString(), true)
            : composeSelect(step.condition, m_order.orderBy(reading == Reading::Backward), false,
                            step.walk ? walkPlan(reading == Reading::Backward) : QString());
    st = m_cursors->statement(sql, {m_ahead, m_behind, m_probe});
    const QStringList names = st->paramNames();
    // Only dataset parameters the SQL names are bound. The step's own parameters come after, so
    // they win on a clash.
    for (auto it = m_params.cbegin(); it != m_params.cend(); ++it) {
        if (names.contains(it.key()))
            st->setParam(it.key(), it.value());
    }
    for (auto it = step.params.cbegin(); it != step.params.cend(); ++it)
        st->setParam(it.key(), it.value());
    if (m_master && names.contains(QStringLiteral("MAS_ID")))
        st->setParam(QStringLiteral("MAS_ID"), m_loadedMasterId);
    st->openCursor();
}

// Each step is a separate query covering a further range of the order. When the current cursor
// runs dry, steps are opened in turn until one yields a row, and false means every step is spent.
bool Dataset::fetchStep(SqlStatement*& st, QList<SeekOrder::Step>& steps, bool descending,
                        QByteArray& msg)
{
    if (st && st->isOpen() && st->fetchRaw(msg))
        return true;
    closeCursors(st, nullptr);
    while (!steps.isEmpty()) {
        openStep(st, steps.takeFirst(), descending ? Reading::Backward : Reading::Forward);
        if (st->fetchRaw(msg))
            return true;
        st->close();
    }
    return false;
}

void Dataset::suspendCursors()
{
    if (m_rows.empty())
        return;
    // Rows being inserted are not in the database yet: the edges are the stored rows.
    int first = 0, last = int(m_rows.size()) - 1;
    while (first <= last && m_rows[size_t(first)].isEmpty())
        ++first;
    while (last >= first && m_rows[size_t(last)].isEmpty())
        --last;
    if (first > last)
        return;
    if (!m_allFetched) {
        m_select->close();
        closeCursors(m_ahead, nullptr);
        // Resuming after the last stored row's order values continues the list exactly where the
        // window ends, with no row repeated.
        m_aheadSteps = m_order.after(orderValues(m_rows[size_t(last)]), false);
    }
    if (!m_atStart) {
        closeCursors(m_behind, nullptr);
        m_behindSteps = m_order.before(orderValues(m_rows[size_t(first)]));
    }
}

int Dataset::fetchBefore(int rows)
{
    if (!windowed() || m_atStart || !isOpen())
        return 0;
    // No live cursor and no step left means the top of the list was reached.
    if (!(m_behind && m_behind->isOpen()) && m_behindSteps.isEmpty()) {
        m_atStart = true;
        return 0;
    }
    std::vector<QByteArray> batch;
    const int length = int(m_select->outputCodec().messageLength());
    while (int(batch.size()) < rows) {
        QByteArray msg(length, Qt::Uninitialized);
        // Rows come in descending order, nearest first. The batch is reversed below so they sit at
        // the top of the window in list order.
        if (!fetchStep(m_behind, m_behindSteps, true, msg)) {
            m_atStart = true;
            break;
        }
        batch.push_back(std::move(msg));
    }
    if (batch.empty())
        return 0;
    const int count = int(batch.size());
    std::reverse(batch.begin(), batch.end());
    RowChangeGuard guard(m_changingRows);
    if (!m_resetting)
        emit rowsAboutToBeInserted(0, count - 1);
    m_rows.insert(m_rows.begin(), std::make_move_iterator(batch.begin()),
                  std::make_move_iterator(batch.end()));
    // Every stored index shifts down by the number of rows added on top: 5 rows with current 2
    // plus 3 fetched makes current 5.
    if (m_current >= 0)
        m_current += count;
    if (m_editRow >= 0)
        m_editRow += count;
    if (m_rowBeforeInsert >= 0)
        m_rowBeforeInsert += count;
    if (!m_resetting)
        emit rowsInserted(0, count - 1);
    return count;
}

void Dataset::beginReposition()
{
    if (isEditing())
        post();
    // A pending edit is saved before the rows it points at are thrown away. The flags then claim
    // "everything read" until the caller sets up new steps.
    emit aboutToReset();
    m_resetting = true;
    m_changingRows = true;
    m_select->close();
    closeCursors(m_ahead, m_behind);
    m_aheadSteps.clear();
    m_behindSteps.clear();
    m_rows.clear();
    m_allFetched = true;
    m_atStart = true;
    m_current = -1;
    if (m_select->sql() != m_activeSelect)
        m_select->setSql(m_activeSelect);
    m_select->outputCodec();
}

void Dataset::endReposition(int current)
{
    m_changingRows = false;
    m_resetting = false;
    // The requested row is clamped: asking for 40 with 25 rows held gives 24, and no rows gives
    // -1.
    m_current = m_rows.empty() ? -1 : std::clamp(current, 0, int(m_rows.size()) - 1);
    emit reset();
    emit afterScroll();
}

void Dataset::seekFirst()
{
    if (!windowed() || m_atStart || !isOpen()) {
        setCurrentRow(0);
        return;
    }
    readFromTop();
}

void Dataset::readFromTop()
{
    beginReposition();
    try {
        // One unconditioned step reads the whole list from its start in order.
        m_aheadSteps = {SeekOrder::Step{}};
        m_allFetched = false;
        fetchMore(m_fetchBlock);
    } catch (...) {
        // endReposition runs on failure too, so views that got aboutToReset also get reset.
        endReposition(0);
        throw;
    }
    endReposition(0);
}

void Dataset::seekLast()
{
    // Plain sets, or windows that already reach the end, just move within the rows held.
    if (!windowed() || m_allFetched || !isOpen()) {
        RecordSet::seekLast();
        return;
    }
    beginReposition();
    try {
        // The unconditioned step read backward starts from the list's end.
        m_behindSteps = {SeekOrder::Step{}};
        m_atStart = false;
        fetchBefore(m_fetchBlock);
    } catch (...) {
        m_rows.clear();
        endReposition(0);
        throw;
    }
    endReposition(int(m_rows.size()) - 1);
}

bool Dataset::seekKey(const QVariant& key)
{
    if (!windowed() || !isOpen() || key.isNull())
        return false;
    const SeekOrder::Column& keyColumn = m_order.columns().last();
    // The row itself, as the set's conditions see it.
    SeekOrder::Step keyStep{keyColumn.expression + QStringLiteral(" = :SEEK_KEY"),
                            {{QStringLiteral("SEEK_KEY"), key}}};
    if (isEditing())
        post();
    // No order: one row by its key, which an index walk in the list's order would only hide.
    openStep(m_probe, keyStep, Reading::ByKey);
    QByteArray row(int(m_select->outputCodec().messageLength()), Qt::Uninitialized);
    const bool found = m_probe->fetchRaw(row);
    m_probe->close();
    if (!found)
        return false;
    beginReposition();
    try {
        const QVector<QVariant> values = orderValues(row);
        m_rows.push_back(row);
        // Rows after the key come first, then a few before it. The key row's index then moves by
        // the number placed above it, so it is searched for below.
        m_aheadSteps = m_order.after(values, false);
        m_allFetched = false;
        fetchMore(m_fetchBlock);
        m_behindSteps = m_order.before(values);
        m_atStart = false;
        // A few rows above it, so it does not open at the top edge.
        fetchBefore(std::max(1, m_fetchBlock / 4));
    } catch (...) {
        m_rows.clear();
        endReposition(0);
        throw;
    }
    int current = 0;
    while (current < int(m_rows.size()) && keyOf(current) != key)
        ++current;
    endReposition(current);
    return true;
}

void Dataset::setParam(const QString& name, const QVariant& value)
{
    // Names are stored upper-cased, so "mas_id" and "MAS_ID" are the same parameter.
    m_params.insert(name.toUpper(), value);
}

QVariant Dataset::param(const QString& name) const
{
    return m_params.value(name.toUpper());
}

void Dataset::setState(State s)
{
    if (m_state == s)
        return;
    m_state = s;
    emit stateChanged(s);
}

void Dataset::open()
{
    if (isOpen())
        return;
    // Without a transaction nothing can be read, so this throws before any state changes.
    if (!m_tr)
        throw DbError(QStringLiteral("Набор данных не связан с транзакцией"));
    if (m_select->sql() != m_activeSelect)
        m_select->setSql(m_activeSelect);
    for (auto it = m_params.cbegin(); it != m_params.cend(); ++it)
        m_select->setParam(it.key(), it.value());
    if (m_master) {
        m_loadedMasterId = m_master->currentRow() < 0 ? QVariant() : m_master->value("ID");
        m_select->setParam(QStringLiteral("MAS_ID"), m_loadedMasterId);
    }
    const MessageCodec& codec = m_select->outputCodec();
    {
        RowChangeGuard guard(m_changingRows);
        emit aboutToReset();
        m_fields.clear();
        for (int i = 0; i < codec.count(); ++i)
            m_fields.push_back(codec.slot(i).info);
        m_rows.clear();
        m_allFetched = true;
        m_atStart = true;
        closeCursors(m_ahead, nullptr);
        closeCursors(m_behind, nullptr);
        m_aheadSteps.clear();
        m_behindSteps.clear();
        m_resetting = true;
        try {
            // A text parameter wider than its column cannot match anything: it opens empty.
            if (m_select->paramsFit()) {
                m_select->openCursor();
                m_allFetched = false;
            }
            m_state = State::Browse;
            if (m_fetchAllOnOpen)
                fetchAll();
            else
                fetchMore(m_fetchBlock);
        } catch (...) {
            m_select->close();
            m_rows.clear();
            m_allFetched = true;
            m_state = State::Inactive;
            m_current = -1;
            m_resetting = false;
            emit reset();
            throw;
        }
        m_resetting = false;
        m_current = m_rows.empty() ? -1 : 0;
        emit reset();
    }
    // stateChanged is emitted only after the guard ends, because m_state was assigned directly
    // inside it.
    emit stateChanged(m_state);
    emit afterOpen();
    emit afterScroll();
}

void Dataset::close()
{
    if (!isOpen())
        return;
    // Closing discards a pending edit without saving it and rolls back its snapshot.
    endEditTransaction();
    emit aboutToReset();
    m_select->close();
    closeCursors(m_ahead, m_behind);
    m_aheadSteps.clear();
    m_behindSteps.clear();
    m_atStart = true;
    m_rows.clear();
    m_allFetched = true;
    m_current = -1;
    m_edit.clear();
    m_editRow = -1;
    m_state = State::Inactive;
    emit reset();
    emit stateChanged(m_state);
    emit afterClose();
}

int Dataset::fieldIndex(const QString& name) const
{
    // Linear and case-insensitive; -1 when absent.
    for (size_t i = 0; i < m_fields.size(); ++i) {
        if (m_fields[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    }
    return -1;
}

QStringList Dataset::fieldNames() const
{
    QStringList out;
    for (const FieldInfo& f : m_fields)
        out << f.name;
    return out;
}

int Dataset::fetchMore(int rows)
{
    if (m_allFetched || !isOpen())
        return 0;
    std::vector<QByteArray> batch;
    const int length = int(m_select->outputCodec().messageLength());
    while (int(batch.size()) < rows) {
        // A buffer of its exact size per row: a reused, shared one would grow to the next
        // power of two on every detach.
        QByteArray msg(length, Qt::Uninitialized);
        // In windowed mode m_select is closed once repositioning starts, and rows then come from
        // the m_ahead step cursors.
        const bool got = m_select->isOpen()
                             ? m_select->fetchRaw(msg)
                             : windowed() && fetchStep(m_ahead, m_aheadSteps, false, msg);
        if (!got) {
            m_allFetched = true;
            m_select->close();
            closeCursors(m_ahead, nullptr);
            break;
        }
        batch.push_back(std::move(msg));
    }
    if (batch.empty())
        return 0;
    const int first = int(m_rows.size());
    const int last = first + int(batch.size()) - 1;
    RowChangeGuard guard(m_changingRows);
    // Rows read while the set opens are part of its reset, not insertions.
    if (!m_resetting)
        emit rowsAboutToBeInserted(first, last);
    m_rows.insert(m_rows.end(), std::make_move_iterator(batch.begin()),
                  std::make_move_iterator(batch.end()));
    if (!m_resetting)
        emit rowsInserted(first, last);
    return int(batch.size());
}

void Dataset::fetchAll()
{
    // Reads 4096 rows at a time until the cursor or every step is exhausted.
    while (!m_allFetched)
        fetchMore(4096);
}

void Dataset::setCurrentRow(int row)
{
    // Views move their current row while rows come and go; the set decides that itself then.
    if (!isOpen() || m_rows.empty() || m_changingRows)
        return;
    row = std::clamp(row, 0, int(m_rows.size()) - 1);
    if (row == m_current)
        return;
    // A pending edit is saved before moving. If saving throws, the current row stays where it was.
    if (isEditing())
        post();
    m_current = row;
    emit afterScroll();
}

bool Dataset::locate(const QString& fieldName, const QVariant& value)
{
    const int f = fieldIndex(fieldName);
    if (f < 0 || !isOpen())
        return false;
    // In a window the key column is searched among the rows held, and otherwise the window moves
    // to it. Other columns are scanned forward, fetching ten blocks at a time, until a match or
    // the end.
    if (windowed() && m_order.columns().last().field.compare(fieldName, Qt::CaseInsensitive) == 0) {
        // The key: among the rows held, else the window moves to it.
        for (int row = 0; row < int(m_rows.size()); ++row) {
            const QVariant v = this->value(row, f);
            // Comparing as text lets 5 and "5" match.
            if (!v.isNull() && v.toString() == value.toString()) {
                setCurrentRow(row);
                return true;
            }
        }
        // A key stored as text (a setting) that is no number names no row.
        QVariant key = value;
        const FieldType type = m_fields[size_t(f)].type;
        if (type == FieldType::Integer || type == FieldType::SmallInt ||
            type == FieldType::LargeInt) {
            bool number = false;
            key = value.toString().trimmed().toLongLong(&number);
            if (!number)
                return false;
        }
        return seekKey(key);
    }
    for (int row = 0;; ++row) {
        if (row >= int(m_rows.size()) && fetchMore(m_fetchBlock * 10) == 0)
            return false;
        const QVariant v = this->value(row, f);
        if (!v.isNull() && v.toString() == value.toString()) {
            setCurrentRow(row);
            return true;
        }
    }
}

QVariant Dataset::value(int row, int field) const
{
    if (row < 0 || row >= int(m_rows.size()) || field < 0 || field >= fieldCount())
        return QVariant();
    // The row being edited reads from the edit buffer, so views show unsaved values.
    if (row == m_editRow && isEditing())
        return m_edit.value(field);
    return m_select->decode(m_rows[size_t(row)], field);
}

QString Dataset::asString(const QString& name) const
{
    const QVariant v = value(name);
    if (v.typeId() == QMetaType::QDate)
        return v.toDate().toString(QStringLiteral("dd.MM.yyyy"));
    return v.toString();
}

int Dataset::asInteger(const QString& name) const
{
    return value(name).toInt();
}

QDate Dataset::asDate(const QString& name) const
{
    return value(name).toDate();
}

void Dataset::setValue(const QString& name, const QVariant& v)
{
    const int f = fieldIndex(name);
    if (f < 0)
        throw DbError(QStringLiteral("Поле '%1' не найдено").arg(name));
    setValue(f, v);
}

void Dataset::setValue(int field, const QVariant& v)
{
    if (!isOpen())
        throw DbError(QStringLiteral("Набор данных не открыт"));
    if (field < 0 || field >= fieldCount())
        throw DbError(QStringLiteral("Номер поля %1 вне диапазона").arg(field));
    // The first change of a browsed row starts editing, which may throw. Until post() only m_edit
    // changes.
    if (m_state == State::Browse)
        edit();
    m_edit[field] = v;
    emit rowChanged(m_editRow);
}

void Dataset::readDefaultSources()
{
    m_defaultExprs.clear();
    m_defaultTargets.clear();
    m_defaultsRead = true;
    QString relation;
    // The table is taken from the first field that has one; only that table's columns get
    // defaults.
    for (const FieldInfo& f : m_fields) {
        if (!f.relation.isEmpty()) {
            relation = f.relation;
            break;
        }
    }
    if (relation.isEmpty())
        return;
    SqlStatement meta;
    meta.setDatabase(m_db);
    meta.setTransaction(m_tr);
    meta.setSql(QStringLiteral(
        "select trim(rf.rdb$field_name), coalesce(rf.rdb$default_source, f.rdb$default_source) "
        "from rdb$relation_fields rf join rdb$fields f on f.rdb$field_name = rf.rdb$field_source "
        "where rf.rdb$relation_name = :REL"));
    meta.setParam(QStringLiteral("REL"), relation);
    static const QRegularExpression keyword(QStringLiteral("^\\s*default\\s+"),
                                            QRegularExpression::CaseInsensitiveOption);
    for (meta.execQuery(); !meta.eof(); meta.next()) {
        const QString source = meta.value(1).toString();
        const int f = fieldIndex(meta.value(0).toString());
        if (source.trimmed().isEmpty() || f < 0 || m_fields[size_t(f)].relation != relation)
            continue;
        // The "default" keyword is stripped, so "DEFAULT 'NEW'" becomes "'NEW'" and can be placed
        // in a select list.
        m_defaultExprs << QString(source).remove(keyword);
        m_defaultTargets << f;
    }
    meta.close();
}

void Dataset::loadDefaults()
{
    // A fresh buffer of nulls holds the new row, whether or not any defaults exist.
    m_edit = QVector<QVariant>(fieldCount());
    // The columns' defaults are read from the metadata once; their values (a date, say) and
    // the new key are worked out afresh for each new row, in one statement.
    if (!m_defaultsRead)
        readDefaultSources();
    QStringList exprs = m_defaultExprs;
    QList<int> targets = m_defaultTargets;
    const int keyField = m_genField.isEmpty() ? -1 : fieldIndex(m_genField);
    // The key last: it wins over a default the key column may have.
    if (!m_genField.isEmpty()) {
        exprs.append(QStringLiteral("gen_id(%1, 1)").arg(m_generator));
        targets.append(keyField);
    }
    if (exprs.isEmpty())
        return;
    // Defaults come from the database's own metadata; evaluating them there keeps their meaning.
    SqlStatement eval;
    eval.setDatabase(m_db);
    eval.setTransaction(m_tr);
    // All defaults and the new key are worked out in one round trip, as one select from
    // rdb$database.
    eval.setSql(QStringLiteral("select ") + exprs.join(QStringLiteral(", ")) +
                QStringLiteral(" from rdb$database"));
    eval.execQuery();
    for (int i = 0; i < targets.size(); ++i) {
        // Only the key, which is last when a generator is set, is converted to int; the other
        // values stay as the engine returned them.
        if (targets[i] >= 0)
            m_edit[targets[i]] = i == targets.size() - 1 && !m_genField.isEmpty()
                                     ? QVariant(eval.value(i).toInt())
                                     : eval.value(i);
    }
    eval.close();
}

void Dataset::append()
{
    if (!isOpen())
        throw DbError(QStringLiteral("Набор данных не открыт"));
    if (isEditing())
        post();
    loadDefaults();
    // A new row goes to the end of the whole set; a window that does not reach the end takes
    // it under the current row (once saved it is shown at its place in the order).
    if (!windowed())
        fetchAll();
    m_rowBeforeInsert = m_current;
    // When the window does not reach the end, the row goes under the current one; with no current
    // row (-1) it becomes row 0.
    const int row = m_allFetched ? int(m_rows.size()) : m_current + 1;
    {
        RowChangeGuard guard(m_changingRows);
        emit rowsAboutToBeInserted(row, row);
        // The empty message marks the row as unsaved until post() encodes m_edit into it.
        m_rows.insert(m_rows.begin() + row, QByteArray());
        m_editRow = row;
        m_current = row;
        m_state = State::Insert;
        emit rowsInserted(row, row);
    }
    emit stateChanged(m_state);
    emit afterScroll();
}

void Dataset::edit()
{
    if (!isOpen())
        throw DbError(QStringLiteral("Набор данных не открыт"));
    if (isEditing())
        return;
    // Editing an empty set starts an insert instead.
    if (m_rows.empty()) {
        append();
        return;
    }
    if (m_editTr) {
        // The change is made in a snapshot of the row as it is now: a save by another
        // connection after this point makes the post fail with the database's conflict.
        if (!m_editTr->active())
            m_editTr->start();
        try {
            if (refreshRow(m_current, m_editTr))
                emit rowChanged(m_current);
        } catch (const DbError&) {
            m_editTr->rollback();
            throw;
        }
    }
    // The buffer starts as the row's current values, so post() writes every column, changed or
    // not.
    m_edit = QVector<QVariant>(fieldCount());
    for (int f = 0; f < fieldCount(); ++f)
        m_edit[f] = m_select->decode(m_rows[size_t(m_current)], f);
    m_editRow = m_current;
    m_editStarted = QDateTime::currentDateTime();
    setState(State::Edit);
}

void Dataset::setEditTransactionParams(const QStringList& lines)
{
    if (!m_editTr) {
        // The dataset owns this transaction, so updates can use their own snapshot while reading
        // stays in the shared one.
        m_editTr = new Transaction(this);
        m_editTr->setDatabase(m_db);
    }
    m_editTr->setParams(lines);
}

void Dataset::commitOrRestart(Transaction* tr, bool retaining)
{
    try {
        if (retaining)
            tr->commitRetaining();
        else
            tr->commit();
    } catch (const DbError&) {
        // The failed commit's transaction is rolled back and started again, so a retry does not
        // meet its own earlier, still-pending change. The commit's error is the one rethrown.
        try {
            tr->restartAfterFailedCommit();
        } catch (const DbError&) {
            // The connection is gone: the first error, the one the caller shows, names the cause.
        }
        throw;
    }
}

void Dataset::endEditTransaction()
{
    if (m_editTr && m_editTr->active()) {
        try {
            m_editTr->rollback();
        } catch (const DbError&) {
            // The connection is gone; so is the transaction.
        }
    }
}

QVariant Dataset::originalValue(int field) const
{
    if (field < 0 || m_current < 0 || m_state == State::Insert)
        return QVariant();
    return m_select->decode(m_rows[size_t(m_current)], field);
}

// MAS_ID is the master's current ID. OLD_X is the stored value from before the edit, null while
// inserting. A field name gives the value being edited, and anything else is a dataset parameter.
QVariant Dataset::modifyParam(const QString& name) const
{
    if (name == QLatin1String("MAS_ID"))
        return masterId();
    if (name.startsWith(QLatin1String("OLD_")))
        return originalValue(fieldIndex(name.mid(4)));
    const int f = fieldIndex(name);
    if (f >= 0)
        return value(m_current, f);
    return m_params.value(name);
}

void Dataset::runModify(const QString& text, bool insert, Transaction* tr)
{
    const int keyField = insert && !m_returnedKey.isEmpty() ? fieldIndex(m_returnedKey) : -1;
    // RETURNING is added only for an insert whose key field is still empty, so a key already
    // filled in by the generator is kept.
    const bool wantKey = keyField >= 0 && m_edit.value(keyField).isNull();
    SqlStatement stmt;
    stmt.setDatabase(m_db);
    stmt.setTransaction(tr);
    stmt.setSql(wantKey ? text + QStringLiteral("\nRETURNING ") + m_returnedKey : text);
    for (const QString& name : stmt.paramNames())
        stmt.setParam(name, modifyParam(name));
    stmt.execQuery();
    if (wantKey)
        m_edit[keyField] = stmt.value(0);
}

QByteArray Dataset::encodeRow(const QVector<QVariant>& values) const
{
    const MessageCodec& codec = m_select->outputCodec();
    QByteArray raw = codec.emptyMessage();
    for (int f = 0; f < codec.count(); ++f) {
        // Blob fields are left out of the row message.
        if (codec.slot(f).info.type != FieldType::Blob)
            codec.encode(raw, f, values.value(f));
    }
    return raw;
}

void Dataset::post()
{
    if (!isEditing())
        return;
    const bool inserting = m_state == State::Insert;
    const QString text = inserting ? m_insertText : m_updateText;
    if (text.isEmpty())
        throw DbError(QStringLiteral("Набор данных нельзя изменить"));
    // Updates go through the snapshot started by edit(), so another connection's save since then
    // makes the statement fail with a conflict. Inserts use the shared transaction.
    const bool inSnapshot = !inserting && m_editTr && m_editTr->active();
    runModify(text, inserting, inSnapshot ? m_editTr : m_tr);
    // A failed statement leaves its transaction as it was (the engine undoes the statement);
    // a failed commit leaves the change pending in a transaction that cannot commit it. That
    // one is undone and started again, so the same post can succeed once the cause is gone
    // instead of meeting its own first attempt.
    if (inSnapshot)
        commitOrRestart(m_editTr, false);
    if (m_autoCommit)
        commitOrRestart(m_tr, true);
    const int row = m_editRow;
    // The row is first set from what was typed, then re-read so values the database computed
    // replace it.
    m_rows[size_t(row)] = encodeRow(m_edit);
    m_edit.clear();
    m_editRow = -1;
    setState(State::Browse);
    m_lastRefreshFound = refreshRow(row);
    emit rowChanged(row);
    // A saved insert in a window is moved to its place in the list order; a failed seek leaves it
    // where it was typed.
    if (inserting && windowed() && m_lastRefreshFound) {
        try {
            seekKey(keyOf(row));
        } catch (const DbError&) {
            // Saved all the same; the row stays where it was typed.
        }
    }
    emit afterPost();
    // The master re-reads its row, since totals or flags there may depend on the detail.
    if (m_master)
        m_master->refreshCurrentRow();
    scheduleReadAgain();
}

void Dataset::cancel()
{
    if (m_state == State::Insert) {
        const int row = m_editRow;
        m_edit.clear();
        m_editRow = -1;
        m_state = State::Browse;
        {
            RowChangeGuard guard(m_changingRows);
            emit rowAboutToBeRemoved(row);
            m_rows.erase(m_rows.begin() + row);
            emit rowRemoved(row);
        }
        // The current row returns to the one before the insert, clamped.
        m_current = m_rows.empty() ? -1 : std::clamp(m_rowBeforeInsert, 0, int(m_rows.size()) - 1);
        emit stateChanged(m_state);
        emit afterScroll();
    } else if (m_state == State::Edit) {
        endEditTransaction();
        const int row = m_editRow;
        m_edit.clear();
        m_editRow = -1;
        setState(State::Browse);
        emit rowChanged(row);
    }
    // A re-read deferred by a connection renewal during the edit runs now.
    scheduleReadAgain();
}

void Dataset::remove()
{
    if (!isOpen() || m_rows.empty())
        throw DbError(ValueOrder::emptyDatasetMessage());
    if (m_state == State::Insert) {
        cancel();
        return;
    }
    // Any pending edit is dropped, not saved, before the delete. The delete's parameters then come
    // from the stored row.
    cancel();
    if (m_deleteText.isEmpty())
        throw DbError(QStringLiteral("Набор данных нельзя изменить"));
    SqlStatement stmt;
    stmt.setDatabase(m_db);
    stmt.setTransaction(m_tr);
    stmt.setSql(m_deleteText);
    for (const QString& name : stmt.paramNames())
        stmt.setParam(name, modifyParam(name));
    stmt.execQuery();
    if (m_autoCommit)
        commitOrRestart(m_tr, true);
    const int row = m_current;
    {
        RowChangeGuard guard(m_changingRows);
        emit rowAboutToBeRemoved(row);
        m_rows.erase(m_rows.begin() + row);
        emit rowRemoved(row);
    }
    // The row that follows takes the deleted one's place, or the last row when the deleted one was
    // last.
    m_current = m_rows.empty() ? -1 : std::min(row, int(m_rows.size()) - 1);
    if (m_rows.empty() && windowed()) {
        // The window's last row went; the list may go on either way.
        // The row after the deleted one, else the row before it.
        if (fetchMore(m_fetchBlock) > 0)
            m_current = 0;
        else if (fetchBefore(m_fetchBlock) > 0)
            m_current = int(m_rows.size()) - 1;
    }
    emit afterDelete();
    emit afterScroll();
    if (m_master)
        m_master->refreshCurrentRow();
}

bool Dataset::refreshRow(int row, Transaction* tr)
{
    const std::optional<QByteArray> raw = readRow(row, tr, m_refreshText);
    // False when there is no refresh SQL, the row index is out of range, or the query returns
    // nothing (the row is gone).
    if (!raw)
        return false;
    m_rows[size_t(row)] = *raw;
    return true;
}

std::optional<QByteArray> Dataset::readRow(int row, Transaction* tr, const QString& sql)
{
    if (sql.isEmpty() || row < 0 || row >= int(m_rows.size()))
        return std::nullopt;
    SqlStatement stmt;
    stmt.setDatabase(m_db);
    stmt.setTransaction(tr ? tr : m_tr);
    stmt.setSql(sql);
    for (const QString& name : stmt.paramNames()) {
        QVariant v;
        if (name == QLatin1String("MAS_ID"))
            v = masterId();
        else if (name.startsWith(QLatin1String("OLD_")))
            v = value(row, fieldIndex(name.mid(4)));
        else if (fieldIndex(name) >= 0)
            v = value(row, fieldIndex(name));
        else
            v = m_params.value(name);
        stmt.setParam(name, v);
    }
    stmt.execQuery();
    if (stmt.eof()) {
        stmt.close();
        return std::nullopt;
    }
    const MessageCodec& codec = m_select->outputCodec();
    // The result starts from the held row, and only the columns the query returns, matched by
    // name, are replaced; the rest keep their old values.
    QByteArray raw = m_rows[size_t(row)];
    for (int f = 0; f < codec.count(); ++f) {
        const int src = stmt.fieldIndex(codec.slot(f).info.name);
        if (src >= 0 && codec.slot(f).info.type != FieldType::Blob)
            codec.encode(raw, f, stmt.value(src));
    }
    stmt.close();
    return raw;
}

QVector<QVariant> Dataset::editStartValues() const
{
    QVector<QVariant> values;
    // Empty unless editing. These are the values the edit started from, read in its snapshot when
    // there is one.
    if (m_state != State::Edit || m_editRow < 0)
        return values;
    values.reserve(fieldCount());
    for (int f = 0; f < fieldCount(); ++f)
        values << m_select->decode(m_rows[size_t(m_editRow)], f);
    return values;
}

QVector<QVariant> Dataset::committedValues()
{
    QVector<QVariant> values;
    if (m_state != State::Edit || m_editRow < 0)
        return values;
    // The main transaction reads committed versions: another computer's save shows at once.
    const std::optional<QByteArray> raw = readRow(m_editRow, m_tr, rereadSql());
    if (!raw)
        return values;
    values.reserve(fieldCount());
    for (int f = 0; f < fieldCount(); ++f)
        values << m_select->decode(*raw, f);
    return values;
}

void Dataset::rebaseEdit()
{
    if (m_state != State::Edit || m_editRow < 0)
        return;
    const QVector<QVariant> start = editStartValues();
    const QVector<QVariant> mine = m_edit;
    // The old snapshot is rolled back so the new one sees the latest committed row.
    endEditTransaction();
    Transaction* tr = m_editTr ? m_editTr : m_tr;
    tr->startIfNeeded();
    const std::optional<QByteArray> theirs = readRow(m_editRow, tr, rereadSql());
    if (!theirs) {
        endEditTransaction();
        throw DbError(QStringLiteral("Запись удалена на другом компьютере: сохранить изменения "
                                     "нельзя. Отмените их."));
    }
    m_rows[size_t(m_editRow)] = *theirs;
    // Fields the user changed keep the user's values, and the others take the database's. If NAME
    // started as "A", was typed as "B" and is now "C" in the database, "B" stays; a PRICE left at
    // 10 that is now 12 becomes 12.
    for (int f = 0; f < fieldCount(); ++f) {
        if (mine[f] != start[f])
            continue;
        m_edit[f] = m_select->decode(m_rows[size_t(m_editRow)], f);
    }
    // The edit now counts as started from the re-read row.
    m_editStarted = QDateTime::currentDateTime();
    emit rowChanged(m_editRow);
}

void Dataset::refreshCurrentRow()
{
    if (!isOpen() || isEditing() || m_current < 0)
        return;
    // Uses the refresh SQL in the shared transaction; a row that is no longer found is left as it
    // is.
    if (refreshRow(m_current))
        emit rowChanged(m_current);
}

void Dataset::rereadCurrentRow()
{
    if (!isOpen() || isEditing() || m_current < 0)
        return;
    // Unlike refreshCurrentRow, this uses rereadSql(), in the shared transaction.
    if (const std::optional<QByteArray> raw = readRow(m_current, m_tr, rereadSql())) {
        m_rows[size_t(m_current)] = *raw;
        emit rowChanged(m_current);
    }
}

void Dataset::sortBy(const QString& fieldName)
{
    const int f = fieldIndex(fieldName);
    if (f < 0 || !isOpen())
        return;
    if (isEditing())
        post();
    if (windowed()) {
        // The database sorts, along an index where one serves: ties keep the list order.
        const QString expression = m_sortExpressions.value(m_fields[size_t(f)].name.toUpper());
        // Only fields with a registered sort expression can be sorted in a window; any other field
        // leaves the order unchanged.
        if (expression.isEmpty())
            return;
        QList<SeekOrder::Column> columns;
        // The chosen expression is put in front of the list's own order unless it is already
        // first, so ties keep the list order and the key keeps every row unique.
        if (m_listOrder.columns().first().expression != expression)
            columns << SeekOrder::Column{expression, m_fields[size_t(f)].name};
        columns += m_listOrder.columns();
        const QVariant key = keyOf(m_current);
        m_order = SeekOrder(columns);
        m_sortField = m_fields[size_t(f)].name;
        m_activeSelect = effectiveSelect();
        // The window moves back to the row that was current, or to the top if it cannot be found.
        if (key.isNull() || !seekKey(key))
            readFromTop();
        return;
    }
    fetchAll();
    std::vector<int> order(m_rows.size());
    std::iota(order.begin(), order.end(), 0);
    std::vector<QVariant> keys(m_rows.size());
    for (size_t i = 0; i < m_rows.size(); ++i)
        keys[i] = m_select->decode(m_rows[i], f);
    // Plain sets are sorted in memory, ascending only; the stable sort leaves equal values in
    // their present order.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        return ValueOrder::compare(keys[size_t(a)], keys[size_t(b)]) < 0;
    });
    emit aboutToReset();
    std::vector<QByteArray> sorted;
    sorted.reserve(m_rows.size());
    int current = -1;
    for (size_t i = 0; i < order.size(); ++i) {
        // The current row follows its data to its new index; with no current row it stays -1.
        if (order[i] == m_current)
            current = int(i);
        sorted.push_back(std::move(m_rows[size_t(order[i])]));
    }
    m_rows = std::move(sorted);
    m_current = current;
    emit reset();
}

void Dataset::setRowValue(int row, const QString& name, const QVariant& v)
{
    const int f = fieldIndex(name);
    // Only rows held in memory change, never the database, and neither the row being edited nor an
    // unsaved insert is touched.
    if (f < 0 || row < 0 || row >= int(m_rows.size()) || row == m_editRow ||
        m_rows[size_t(row)].isEmpty())
        return;
    m_select->outputCodec().encode(m_rows[size_t(row)], f, v);
    emit rowChanged(row);
}
