#pragma once

#include <QWidget>
#include <functional>
#include <memory>

class ReferenceList;
class ReferenceListModel;
struct ReferenceTable;
class TmdData;
class QTableView;

// One page of the reference lists dialog: the grid of one list and its add, rename and delete
// as the clerk runs them, with the questions and messages they need.
class ReferencePage : public QWidget
{
    Q_OBJECT
  public:
    ReferencePage(const ReferenceTable& table, TmdData* md, const QString& gridName,
                  QWidget* parent);
    ~ReferencePage() override;

    ReferenceList* list() const { return m_list.get(); }
    QTableView* grid() const { return m_grid; }
    // Reads the rows; a failure is shown to the clerk.
    void load();
    // The key of the selected row, 0 when none is.
    int currentId() const;
    // Selects the row with this key and shows it.
    void select(int id);

    void add();
    void renameCurrent();
    void removeCurrent();
    // Whether the list in the database differs from what it was when the page opened.
    bool changed() const { return m_changed; }

  signals:
    void currentChanged();

  private:
    // Runs a change, which tells whether it wrote anything; true when the name dialog may
    // close (done, or nothing the name can fix).
    bool tryChange(const std::function<bool()>& change);
    void showMessage(const QString& text);
    void refreshKeeping(int id, int fallbackRow);

    std::unique_ptr<ReferenceList> m_list;
    ReferenceListModel* m_model;
    QTableView* m_grid;
    bool m_changed = false;
};
