#pragma once

#include <QAbstractTableModel>

class ReferenceList;

// The rows of a reference list for a view: one column, the name.
class ReferenceListModel : public QAbstractTableModel
{
    Q_OBJECT
  public:
    ReferenceListModel(ReferenceList* list, QObject* parent);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // The key of the row, 0 when there is none.
    int idAt(int row) const;
    // Call around a change of the list's rows.
    void beginChange() { beginResetModel(); }
    void endChange() { endResetModel(); }

  private:
    ReferenceList* m_list;
};
