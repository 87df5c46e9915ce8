#pragma once

#include "data/BalanceQuery.h"

#include <QAbstractTableModel>
#include <QList>

// The debtors as grid rows: names, faculty, course, contract, due, paid, debt and the last
// payment's date. Money shows as "1 500,00", right-aligned.
class TfrmDebtorsModel : public QAbstractTableModel
{
    Q_OBJECT
  public:
    enum Column
    {
        Family,
        Name,
        SecondName,
        Faculty,
        Course,
        Contract,
        Due,
        Paid,
        Debt,
        LastPay,
        ColumnCount
    };

    using QAbstractTableModel::QAbstractTableModel;

    void setRows(const QList<StudentBalanceRow>& rows);
    const QList<StudentBalanceRow>& rows() const { return m_rows; }
    qint64 totalDue() const;
    qint64 totalPaid() const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // A cell as the printed list and the spreadsheet carry it: money as a plain number
    // ("1500", "999.5") so that the spreadsheet reads it as one.
    QString printText(int row, int column) const;
    static bool isMoney(int column) { return column == Due || column == Paid || column == Debt; }

  private:
    QList<StudentBalanceRow> m_rows;
};
