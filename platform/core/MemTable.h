#pragma once

#include "platform/core/RecordSet.h"

#include <QVector>
#include <functional>
#include <vector>

// A table held in memory: typed fields (a text longer than its field's width is cut), rows,
// append/edit/post/cancel on the current row, sorting by one field. It is always open.
class MemTable : public RecordSet
{
    Q_OBJECT
  public:
    using CalcFunction = std::function<QVariant(const MemTable& table, int row)>;

    explicit MemTable(QObject* parent = nullptr);

    // Fields are defined while the table is empty.
    void addField(const QString& name, FieldType type, int size = 0);
    // A field whose value is computed from the row; it cannot be set.
    void addCalcField(const QString& name, FieldType type, int size, CalcFunction calc);
    int fieldCount() const override { return int(m_fields.size()); }
    const FieldInfo& field(int i) const override { return m_fields[size_t(i)].info; }
    int fieldIndex(const QString& name) const override;
    bool isCalculated(int field) const override { return bool(m_fields[size_t(field)].calc); }

    int recordCount() const override { return int(m_rows.size()); }
    bool isEmpty() const { return m_rows.empty(); }
    int currentRow() const override { return m_current; }
    void setCurrentRow(int row) override;
    void first() { setCurrentRow(0); }
    void last() { setCurrentRow(recordCount() - 1); }

    bool isOpen() const override { return true; }
    State state() const override { return m_state; }

    QVariant value(int row, int field) const override;
    using RecordSet::value;
    QString asString(const QString& name) const;
    int asInteger(const QString& name) const;
    bool asBoolean(const QString& name) const;
    // Converts to the field's type (throws DbError when it does not convert) and enters
    // editing state by itself when browsing.
    void setValue(const QString& name, const QVariant& value);
    void setValue(int field, const QVariant& value) override;

    void append() override;
    void edit() override;
    void post() override;
    void cancel() override;
    void remove() override;
    // Drops every row.
    void clear();
    void sortBy(const QString& fieldName) override;

    // While disabled, row changes are not signalled one by one; enabling again resets views.
    void disableControls();
    void enableControls();
    bool controlsDisabled() const { return m_disabled > 0; }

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
