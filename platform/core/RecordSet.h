#pragma once

#include "platform/core/FieldType.h"

#include <QObject>
#include <QVariant>

// Rows of typed fields with a current row that can be edited, whether they are read from the
// database (Dataset) or held in memory (MemTable). Item models, grids and editors work through
// this and follow its signals. Errors come as DbError.
class RecordSet : public QObject
{
    Q_OBJECT
  public:
    enum class State
    {
        Inactive,
        Browse,
        Edit,
        Insert
    };
    Q_ENUM(State)

    using QObject::QObject;

    virtual bool isOpen() const = 0;
    virtual State state() const = 0;
    bool isEditing() const
    {
        const State s = state();
        return s == State::Edit || s == State::Insert;
    }
    bool isInserting() const { return state() == State::Insert; }

    virtual int fieldCount() const = 0;
    virtual const FieldInfo& field(int i) const = 0;
    // Letter case ignored; -1 when there is no such field.
    virtual int fieldIndex(const QString& name) const = 0;
    // A field computed from its row, which cannot be set.
    virtual bool isCalculated(int field) const
    {
        Q_UNUSED(field);
        return false;
    }

    // Rows read so far (every row once allFetched()).
    virtual int recordCount() const = 0;
    virtual bool allFetched() const { return true; }
    // Reads up to rows more; returns how many came.
    virtual int fetchMore(int rows)
    {
        Q_UNUSED(rows);
        return 0;
    }
    virtual void fetchAll() {}
    // Whether the first row held is the first of the whole set (rows are read on demand both
    // ways when a set can start reading anywhere in its order).
    virtual bool atStart() const { return true; }
    // Reads up to rows more before the first held; returns how many came.
    virtual int fetchBefore(int rows)
    {
        Q_UNUSED(rows);
        return 0;
    }
    // Makes the first / last row of the whole set current, reading only what shows it.
    virtual void seekFirst() { setCurrentRow(0); }
    virtual void seekLast()
    {
        fetchAll();
        setCurrentRow(recordCount() - 1);
    }

    virtual int currentRow() const = 0;
    // Posts a pending change first.
    virtual void setCurrentRow(int row) = 0;

    // Null outside the rows and fields.
    virtual QVariant value(int row, int field) const = 0;
    // The current row's value of the named field; DbError when there is no such field.
    QVariant value(const QString& name) const;
    // Sets a field of the current row, entering editing state by itself when browsing.
    virtual void setValue(int field, const QVariant& value) = 0;

    virtual void append() = 0;
    virtual void edit() = 0;
    virtual void post() = 0;
    virtual void cancel() = 0;
    virtual void remove() = 0;
    // Stable ascending order of the field's values, empty values first; the current row stays.
    virtual void sortBy(const QString& fieldName) = 0;
    // The field the rows are sorted by (sortBy), empty in their own order.
    virtual QString sortField() const { return QString(); }

  signals:
    void afterScroll();
    void stateChanged(RecordSet::State state);
    void afterPost();
    void afterDelete();
    void aboutToReset();
    void reset();
    void rowsAboutToBeInserted(int first, int last);
    void rowsInserted(int first, int last);
    void rowAboutToBeRemoved(int row);
    void rowRemoved(int row);
    void rowChanged(int row);
};
