#pragma once

#include <QAbstractTableModel>
#include <QPointer>
#include <QStringList>

// A list model as printed: the rows of another model, all of them, then one more row of given
// texts (the totals), column for column.
class PayRegisterPrintModel : public QAbstractTableModel
{
    Q_OBJECT
  public:
    PayRegisterPrintModel(QAbstractItemModel* source, const QStringList& lastRow,
                          QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

  private:
    QPointer<QAbstractItemModel> m_source;
    QStringList m_lastRow;
};
