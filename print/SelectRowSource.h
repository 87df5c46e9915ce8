#pragma once

#include "platform/report/ReportRowSource.h"
#include "print/CellText.h"
#include "print/ReportColumn.h"

#include <QHash>
#include <QVariant>

#include <memory>
#include <vector>

class Database;
class DataGrid;
class SqlStatement;
class Transaction;

// The rows of a grid's list read for a report through a cursor of its own: the same select,
// conditions, parameters and order as the grid's set, in a read-only snapshot of their own, so
// the report neither needs the grid to hold every row nor sees the list change while it reads.
// The texts are the grid's: its display formats, else the set's own display of the value.
class SelectRowSource : public ReportRowSource
{
  public:
    struct Column
    {
        QString field;
        QString displayFormat;
    };

    SelectRowSource(Database* db, const QString& sql, const QHash<QString, QVariant>& params,
                    const QList<Column>& columns);
    ~SelectRowSource() override;

    // The columns chosen of the grid (its column indexes), over the grid's set.
    static std::unique_ptr<SelectRowSource> fromGrid(const DataGrid& grid,
                                                     const QList<ReportColumn>& columns);

    bool readBlock(QList<QStringList>& rows, int maxRows) override;
    qint64 expectedRows() const override { return m_expected; }
    void setExpectedRows(qint64 rows) { m_expected = rows; }

  private:
    void open();
    QString text(int column) const;

    Database* m_db;
    QString m_sql;
    QHash<QString, QVariant> m_params;
    QList<Column> m_columns;
    std::unique_ptr<Transaction> m_tr;
    std::unique_ptr<SqlStatement> m_select;
    std::vector<int> m_fields;
    CellText m_cellText;
    qint64 m_expected = -1;
    bool m_atFirst = false;
    bool m_ended = false;
};
