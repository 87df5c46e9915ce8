/*
 * Builds a dialog that lists a window's actions as checkable rows and refills it on every show.
 * collectActions walks the owner's object tree depth-first. It takes every QAction it meets, but
 * descends only into children that are not widgets. FormShow, called from showEvent, rebuilds the
 * rows and ActionNames together, so row i and ActionNames[i] name the same action. Each row's
 * check mark comes from SelectedActions, and callers read the marks back with isItemChecked.
 */
#include "grid/TfrmListActions.h"

#include <QAction>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>

namespace {

// A widget child's own QAction children are still collected, because the widget test only stops
// the descent below it.
void collectActions(const QObject* object, const QObject* owner, QList<QAction*>& out)
{
    for (QObject* child : object->children()) {
        if (auto* action = qobject_cast<QAction*>(child))
            out.append(action);
        // Widgets keep their own actions (menu entries, editor buttons); other holders such
        // as an action list belong to the window.
        if (!child->isWidgetType() || child == owner)
            collectActions(child, owner, out);
    }
}

} // namespace

TfrmListActions::TfrmListActions(QWidget* parent)
    : QDialog(parent), clbActList(new QListWidget(this)),
      btnApply(new QPushButton(QStringLiteral("Применить"), this)),
      btnCancel(new QPushButton(QStringLiteral("Отменить"), this))
{
    setObjectName(QStringLiteral("frmListActions"));
    setWindowTitle(QStringLiteral("Доступные действия"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    clbActList->setObjectName(QStringLiteral("clbActList"));
    btnApply->setObjectName(QStringLiteral("btnApply"));
    btnCancel->setObjectName(QStringLiteral("btnCancel"));

    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(19);
    clbActList->setFont(font);
    clbActList->setStyleSheet(QStringLiteral("QListWidget::item { height: 20px; }"));

    auto* panel = new QWidget(this);
    auto* buttons = new QHBoxLayout(panel);
    buttons->addWidget(btnApply);
    buttons->addStretch();
    buttons->addWidget(btnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(clbActList);
    layout->addWidget(panel);

    btnApply->setDefault(true);
    btnApply->setAutoDefault(true);
    btnCancel->setAutoDefault(false);
    connect(btnApply, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    setFixedSize(360, 420);
}

QList<QAction*> TfrmListActions::ownedActions(const QObject* owner)
{
    QList<QAction*> out;
    // A null or already destroyed owner yields an empty list, so the dialog shows no rows.
    if (owner)
        collectActions(owner, owner, out);
    return out;
}

void TfrmListActions::FormShow()
{
    // Clearing both first keeps rows and ActionNames aligned across repeated shows instead of
    // appending duplicates.
    ActionNames.clear();
    clbActList->clear();
    for (QAction* action : ownedActions(ActionOwner)) {
        auto* item = new QListWidgetItem(action->text(), clbActList);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        // Wrapping the name in commas keeps it to whole entries: with ",save,print,", "print"
        // matches but "rint" does not.
        const bool chosen = SelectedActions.contains(u',' + action->objectName() + u',');
        item->setCheckState(chosen ? Qt::Checked : Qt::Unchecked);
        ActionNames.append(action->objectName());
    }
    if (clbActList->count() > 0)
        clbActList->setCurrentRow(0);
}

bool TfrmListActions::isItemChecked(int i) const
{
    const QListWidgetItem* item = clbActList->item(i);
    // An out-of-range index gives a null item and reads as unchecked.
    return item && item->checkState() == Qt::Checked;
}

void TfrmListActions::showEvent(QShowEvent* event)
{
    // The list is filled before the base class shows the dialog.
    FormShow();
    QDialog::showEvent(event);
}
