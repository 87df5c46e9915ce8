#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QVariant>
#include <QVector>

// A total order of a select's rows (the key column last) and the conditions that read the rows
// after or before a given row along it, so the engine can walk an index that serves the order
// from that row instead of reading the rows ahead of it.
//
// NULLs sort first when ascending and last when descending, as the engine sorts them. Each
// direction is a list of steps read one after another: the first bounds its index range by the
// leading column, and rows whose leading column is NULL, which no range reaches, come in a step
// of their own.
class SeekOrder
{
  public:
    struct Column
    {
        QString expression; // as the select's conditions name it, e.g. "TS.NAME_STUDENT"
        QString field;      // the select's output name, e.g. "NAME_STUDENT"
    };
    struct Step
    {
        QString condition;
        QHash<QString, QVariant> params;
        // Whether the index that serves the order is to be walked. Not for NULLs read
        // descending: a descending walk reaches them only after every value of their group,
        // while the engine gathers and sorts them cheaply by itself.
        bool walk = true;
    };

    SeekOrder() = default;
    explicit SeekOrder(QList<Column> columns) : m_columns(std::move(columns)) {}

    bool isEmpty() const { return m_columns.isEmpty(); }
    const QList<Column>& columns() const { return m_columns; }
    bool operator==(const SeekOrder& other) const;

    // "a, b, c" or "a desc, b desc, c desc".
    QString orderBy(bool descending) const;
    // Rows after the row with these column values, ascending; the row itself when inclusive.
    QList<Step> after(const QVector<QVariant>& row, bool inclusive) const;
    // Rows before the row with these column values, read descending (nearest first).
    QList<Step> before(const QVector<QVariant>& row) const;

  private:
    QString param(int i) const;
    // Conditions on columns from..last, given the columns before them equal the row's.
    QString afterTail(const QVector<QVariant>& row, int from, bool inclusive, Step& step) const;
    QString beforeTail(const QVector<QVariant>& row, int from, Step& step) const;

    QList<Column> m_columns;
};
