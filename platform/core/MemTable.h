#pragma once

#include "platform/core/FieldType.h"

#include <QObject>
#include <QVariant>
#include <QVector>
#include <functional>
#include <vector>

// A table held in memory: typed fields (a text longer than its field's width is cut), rows,
// append/edit/post/cancel on the current row, sorting by one field. Its signals are those of
// Dataset, so views follow it the same way.
class MemTable : public QObject
{
    Q_OBJECT
  public:
    enum class State
    {
        Browse,
        Edit,
        Insert
    };
    Q_ENUM(State)

    using CalcFunction = std::function<QVariant(const MemTable& table, int row)>;

    explicit MemTable(QObject* parent = nullptr);

    // Fields are defined while the table is empty.
    void addField(const QString& name, FieldType type, int size = 0);
    // A field whose value is computed from the row; it cannot be set.
    void addCalcField(const QString& name, FieldType type, int size, CalcFunction calc);
    int fieldCount() const { return int(m_fields.size()); }
    const FieldInfo& field(int i) const { return m_fields[size_t(i)].info; }
    int fieldIndex(const QString& name) const;
    bool isCalculated(int field) const { return bool(m_fields[size_t(field)].calc); }

    int recordCount() const { return int(m_rows.size()); }
    bool isEmpty() const { return m_rows.empty(); }
    int currentRow() const { return m_current; }
    // Posts a pending change first.
    void setCurrentRow(int row);
    void first() { setCurrentRow(0); }
    void last() { setCurrentRow(recordCount() - 1); }

    State state() const { return m_state; }
    bool isEditing() const { return m_state != State::Browse; }

    QVariant value(int row, int field) const;
    QVariant value(const QString& name) const;
    QString asString(const QString& name) const;
    int asInteger(const QString& name) const;
    bool asBoolean(const QString& name) const;
    // Converts to the field's type (throws DbError when it does not convert) and enters
    // editing state by itself when browsing.
    void setValue(const QString& name, const QVariant& value);
    void setValue(int field, const QVariant& value);

    void append();
    void edit();
    void post();
    void cancel();
    void remove();
    // Drops every row.
    void clear();
    // Stable ascending order of the field's values, empty values first.
    void sortBy(const QString& fieldName);

    // While disabled, row changes are not signalled one by one; enabling again resets views.
    void disableControls();
    void enableControls();
    bool controlsDisabled() const { return m_disabled > 0; }

  signals:
    void afterScroll();
    void stateChanged(MemTable::State state);
    void afterPost();
    void afterDelete();
    void aboutToReset();
    void reset();
    void rowsAboutToBeInserted(int first, int last);
    void rowsInserted(int first, int last);
    void rowAboutToBeRemoved(int row);
    void rowRemoved(int row);
    void rowChanged(int row);

  private:
    struct Field
    {
        FieldInfo info;
        CalcFunction calc;
    };
    using Row = QVector<QVariant>;

    QVariant convert(int field, const QVariant& value) const;
    void setState(State s);
    void changed(int row);
    void scrolled();

    std::vector<Field> m_fields;
    std::vector<Row> m_rows;
    int m_current = -1;
    State m_state = State::Browse;
    Row m_backup;
    int m_rowBeforeInsert = -1;
    int m_disabled = 0;
    bool m_scrollPending = false;
};
