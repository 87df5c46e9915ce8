#pragma once

#include "platform/core/RecordSet.h"
#include "platform/core/SeekOrder.h"

#include <QDateTime>
#include <QHash>
#include <QStringList>
#include <QTimer>
#include <optional>
#include <vector>

class Database;
class DbError;
class Transaction;
class SqlStatement;
class StatementCache;

// An editable result set: a select read on demand through an open cursor, with
// insert/update/delete/refresh statements, named conditions and an optional master.
//
// Parameters of the modifying statements take the current value of the column of the same name;
// "OLD_x" the value column x had when the row was read; "MAS_ID" the master's current ID.
// A refresh parameter that names no column takes the select's value of that parameter.
class Dataset : public RecordSet
{
    Q_OBJECT
  public:
    explicit Dataset(QObject* parent = nullptr);
    ~Dataset() override;

    void setDatabase(Database* db);
    Database* database() const { return m_db; }
    void setTransaction(Transaction* tr);
    Transaction* transaction() const { return m_tr; }
    void setSelectSql(const QString& sql);
    QString selectSql() const { return m_selectText; }
    // The select as the set reads its rows: the enabled conditions added, in the set's order.
    QString effectiveSelectSql() const { return effectiveSelect(); }
    void setInsertSql(const QString& sql) { m_insertText = sql; }
    void setUpdateSql(const QString& sql) { m_updateText = sql; }
    void setDeleteSql(const QString& sql) { m_deleteText = sql; }
    void setRefreshSql(const QString& sql) { m_refreshText = sql; }
    // Reads one row by its key alone, whatever conditions the refresh statement adds: what
    // the database holds for a row another connection changed. Empty: the refresh statement.
    void setRereadSql(const QString& sql) { m_rereadText = sql; }
    // A new row draws its key field from the generator at once.
    void setGeneratorKey(const QString& field, const QString& generator);
    // A new row with an empty key field gets the key the database assigned on insert.
    void setReturnedKey(const QString& field) { m_returnedKey = field.toUpper(); }
    // Changes to an existing row are made in a transaction of their own with these lines
    // (a no-wait snapshot): another connection's save of the same row after editing began
    // makes the post fail with the database's conflict instead of being overwritten.
    void setEditTransactionParams(const QStringList& lines);
    // Commit retaining after every successful post and delete.
    void setAutoCommit(bool on) { m_autoCommit = on; }
    void setFetchAll(bool on) { m_fetchAllOnOpen = on; }
    // Rows read right away when the set opens; the rest as they are asked for.
    void setFetchBlock(int rows) { m_fetchBlock = rows; }
    // The select's own order, as a total order with the key last, and the expressions that
    // fields are sorted by (sortBy). With it the set holds a window of rows: it opens at the
    // first, last or any keyed row and reads further rows either way from the rows it holds,
    // never those in between. The select's ORDER BY gives way to it.
    void setListOrder(const SeekOrder& order, const QHash<QString, QString>& sortExpressions);
    // Plans (ascending, descending) for the orders led by an expression: seeking within rows
    // that share a leading value the engine would rather gather and sort them than walk the
    // index that serves the order, which costs as many rows as share that value.
    void setWalkPlans(const QHash<QString, std::pair<QString, QString>>& plans)
    {
        m_walkPlans = plans;
    }

    // Detail of master: opens with it and follows its current row after delayMs of quiet.
    void setMaster(Dataset* master, int delayMs = 300);
    Dataset* master() const { return m_master; }
    // Applies a pending master change at once.
    void syncWithMaster();

    void addCondition(const QString& name, const QString& text);
    void setConditionEnabled(const QString& name, bool on);
    bool conditionEnabled(const QString& name) const;
    void applyConditions();

    void setParam(const QString& name, const QVariant& value);
    QVariant param(const QString& name) const;

    void open();
    void close();
    bool isOpen() const override { return m_state != State::Inactive; }
    State state() const override { return m_state; }

    int fieldCount() const override { return int(m_fields.size()); }
    const FieldInfo& field(int i) const override { return m_fields[size_t(i)]; }
    int fieldIndex(const QString& name) const override;
    QStringList fieldNames() const;

    int recordCount() const override { return int(m_rows.size()); }
    bool allFetched() const override { return m_allFetched; }
    int fetchMore(int rows) override;
    void fetchAll() override;
    bool atStart() const override { return m_atStart; }
    int fetchBefore(int rows) override;
    void seekFirst() override;
    void seekLast() override;
    // Shows the rows around the one with this key and makes it current; false when the set
    // (its conditions) has no such row. Needs a list order.
    bool seekKey(const QVariant& key);

    int currentRow() const override { return m_current; }
    void setCurrentRow(int row) override;
    void first() { setCurrentRow(0); }
    bool locate(const QString& fieldName, const QVariant& value);

    QVariant value(int row, int field) const override;
    using RecordSet::value;
    QString asString(const QString& name) const;
    int asInteger(const QString& name) const;
    QDate asDate(const QString& name) const;
    // Puts the set into editing state by itself when browsing.
    void setValue(const QString& name, const QVariant& value);
    void setValue(int field, const QVariant& value) override;

    void append() override;
    void edit() override;
    void post() override;
    void cancel() override;
    void remove() override;
    void refreshCurrentRow();
    // The current row as the database holds it now, read by its key alone (see setRereadSql).
    void rereadCurrentRow();

    // While a row is edited: what it held when the edit began, what is typed, and what the
    // database holds for it now (committed by anyone; empty when the row is gone).
    QVector<QVariant> editStartValues() const;
    QVector<QVariant> editValues() const { return m_edit; }
    QVector<QVariant> committedValues();
    QDateTime editStarted() const { return m_editStarted; }
    // Begins the edit again on the row as committed now and puts the fields changed in this
    // edit over it, so a save replaces another computer's change only where this one differs.
    // Throws DbError when the row is gone.
    void rebaseEdit();
    // Whether the last post found its row again with the refresh statement.
    bool lastRefreshFound() const { return m_lastRefreshFound; }
    // Sets a stored value of a row that is not being edited (a looked-up name, say).
    void setRowValue(int row, const QString& name, const QVariant& value);
    void sortBy(const QString& fieldName) override;
    QString sortField() const override { return m_sortField; }

  signals:
    void afterOpen();
    void afterClose();
    // A failure in work the set did by itself (a detail following its master), in the
    // program's words (DbErrorWords) with the engine's text as details.
    void failed(const QString& message, const QString& details);

  private:
    struct Condition
    {
        QString name;
        QString text;
        bool enabled = false;
    };

    void setState(State s);
    void emitFailed(const DbError& error);
    QString effectiveSelect() const;
    // The select with its conditions, one more condition and the given order text.
    // unordered: without any ORDER BY.
    QString composeSelect(const QString& condition, const QString& order, bool unordered = false,
                          const QString& plan = QString()) const;
    // The plan that walks the index of the order's leading expression, if one is given.
    QString walkPlan(bool descending) const;
    bool windowed() const { return !m_order.isEmpty(); }
    QVector<QVariant> orderValues(const QByteArray& raw) const;
    // Binds the set's parameters and a step's, and opens st on the step's statement.
    enum class Reading
    {
        Forward,
        Backward,
        ByKey
    };
    // st becomes the cached statement of the step's text.
    void openStep(SqlStatement*& st, const SeekOrder::Step& step, Reading reading);
    // The next row along a list of steps; false once they are all read.
    bool fetchStep(SqlStatement*& st, QList<SeekOrder::Step>& steps, bool descending,
                   QByteArray& msg);
    static void closeCursors(SqlStatement* a, SqlStatement* b);
    // Starts the window afresh: rows, cursors and the current row go; the caller fills it.
    void beginReposition();
    void endReposition(int current);
    // The window afresh at the first row.
    void readFromTop();
    // The cursors die with their transaction: each way is read on later from the rows held.
    void suspendCursors();
    QVariant keyOf(int row) const;
    QVariant modifyParam(const QString& name) const;
    QVariant originalValue(int field) const;
    void runModify(const QString& text, bool insert, Transaction* tr);
    bool refreshRow(int row, Transaction* tr = nullptr);
    // The row as the refresh statement reads it in tr, encoded; empty when it finds none.
    std::optional<QByteArray> readRow(int row, Transaction* tr, const QString& sql);
    const QString& rereadSql() const
    {
        return m_rereadText.isEmpty() ? m_refreshText : m_rereadText;
    }
    void endEditTransaction();
    // Commits tr; a commit that fails undoes the transaction and starts it again, so the same
    // change can be posted once the cause is gone. The failure reaches the caller.
    static void commitOrRestart(Transaction* tr, bool retaining);
    QByteArray encodeRow(const QVector<QVariant>& values) const;
    void loadDefaults();
    void readDefaultSources();
    void masterScrolled();
    void reloadFromMaster();
    // After a reconnect the open cursor is gone: the rows are read again, the current row
    // kept by its key. A row being edited keeps its values and is read again after its post.
    void connectionRenewed();
    void scheduleReadAgain();
    void readAgain();
    int masterId() const;

    Database* m_db = nullptr;
    Transaction* m_tr = nullptr;
    Transaction* m_editTr = nullptr;
    SqlStatement* m_select = nullptr;
    // Windowed sets read on from a row with these, after and before the rows held, and find
    // a row by its key with the probe; all kept prepared in the cache.
    StatementCache* m_cursors = nullptr;
    SqlStatement* m_ahead = nullptr;
    SqlStatement* m_behind = nullptr;
    SqlStatement* m_probe = nullptr;
    SeekOrder m_listOrder, m_order;
    QHash<QString, QString> m_sortExpressions;
    QHash<QString, std::pair<QString, QString>> m_walkPlans;
    QString m_sortField;
    // The steps still to read after / before the rows held (windowed sets).
    QList<SeekOrder::Step> m_aheadSteps, m_behindSteps;
    bool m_atStart = true;
    QString m_selectText, m_insertText, m_updateText, m_deleteText, m_refreshText, m_rereadText;
    QString m_activeSelect;
    QString m_genField, m_generator, m_returnedKey;
    // The default expressions of the select's table and the fields they fill.
    QStringList m_defaultExprs;
    QList<int> m_defaultTargets;
    bool m_defaultsRead = false;
    bool m_autoCommit = false;
    bool m_fetchAllOnOpen = false;
    bool m_readAgainPending = false;
    int m_fetchBlock = 100;
    QHash<QString, QVariant> m_params;
    QList<Condition> m_conditions;

    Dataset* m_master = nullptr;
    QTimer m_detailTimer;
    QVariant m_loadedMasterId;

    State m_state = State::Inactive;
    std::vector<FieldInfo> m_fields;
    std::vector<QByteArray> m_rows;
    bool m_allFetched = true;
    int m_current = -1;
    // The row being edited or inserted: typed values and what it was before.
    QVector<QVariant> m_edit;
    int m_editRow = -1;
    int m_rowBeforeInsert = -1;
    QDateTime m_editStarted;
    bool m_lastRefreshFound = false;
    bool m_changingRows = false;
    bool m_resetting = false;
};
