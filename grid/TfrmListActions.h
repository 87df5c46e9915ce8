#pragma once

#include <QDialog>
#include <QPointer>
#include <QStringList>

class QListWidget;
class QPushButton;

// Lets the user tick which actions of a window become additional buttons of a grid column.
// Before showing, ActionOwner and SelectedActions are set; after OK the caller reads each
// item's check mark with ActionNames.
class TfrmListActions : public QDialog
{
    Q_OBJECT
  public:
    explicit TfrmListActions(QWidget* parent = nullptr);

    // The actions of a window: its QAction descendants that no other widget (a menu, a tool
    // bar, an editor) holds, in creation order.
    static QList<QAction*> ownedActions(const QObject* owner);

    QPointer<QObject> ActionOwner;
    // "," then each chosen action name followed by ",".
    QString SelectedActions;
    QStringList ActionNames;

    QListWidget* clbActList;
    QPushButton* btnApply;
    QPushButton* btnCancel;

    void FormShow();
    bool isItemChecked(int i) const;

  protected:
    void showEvent(QShowEvent* event) override;
};
