/*
 * Shows one reference list in a single-selection grid and carries out add, rename and delete on
 * it. The page owns the list, and the model reads its rows from it. Every change to the rows is
 * wrapped in the model's begin and end change, which reset the view. tryChange is the common path
 * of the three commands: it runs the change, turns list and database errors into messages,
 * restores the selection and records in m_changed whether the database was written. The name
 * dialogs call it from their submit function, so its result decides whether a dialog closes.
 */
#include "dialogs/ReferencePage.h"

#include "data/ReferenceError.h"
#include "data/ReferenceList.h"
#include "dialogs/ReferenceListModel.h"
#include "dialogs/ReferenceNameDialog.h"
#include "platform/core/DbError.h"
#include "platform/widgets/MessageBoxes.h"

#include <QHeaderView>
#include <QTableView>
#include <QVBoxLayout>

namespace {

const char* const kCaption = "Справочники";

} // namespace

ReferencePage::ReferencePage(const ReferenceTable& table, TmdData* md, const QString& gridName,
                             QWidget* parent)
    : QWidget(parent), m_list(std::make_unique<ReferenceList>(table, md))
{
    m_model = new ReferenceListModel(m_list.get(), this);
    m_grid = new QTableView(this);
    m_grid->setObjectName(gridName);
    m_grid->setModel(m_model);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    // F2 renames through the dialog's command, with the checks; no editing in the cell.
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setTabKeyNavigation(false);
    m_grid->horizontalHeader()->setStretchLastSection(true);
    // Each row is one text line high plus 6 pixels.
    m_grid->verticalHeader()->setDefaultSectionSize(m_grid->fontMetrics().height() + 6);
    m_grid->verticalHeader()->hide();
    m_grid->setWordWrap(false);
    connect(m_grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &ReferencePage::currentChanged);
    // A model reset drops the view's current index, so listeners of currentChanged also hear after
    // every load or change.
    connect(m_model, &QAbstractItemModel::modelReset, this, &ReferencePage::currentChanged);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(m_grid);
    setFocusProxy(m_grid);
}

ReferencePage::~ReferencePage() = default;

void ReferencePage::load()
{
    // The reset begins before the list reads, so the view never sees half-loaded rows; endChange
    // must run on failure too, to close the reset.
    m_model->beginChange();
    try {
        m_list->load();
    } catch (const DbError& e) {
        m_model->endChange();
        MessageBoxes::error(this, e.message());
        return;
    }
    m_model->endChange();
    // After a good load the first row is made current.
    if (m_model->rowCount() > 0)
        select(m_model->idAt(0));
}

int ReferencePage::currentId() const
{
    const QModelIndex current = m_grid->currentIndex();
    return current.isValid() ? m_model->idAt(current.row()) : 0;
}

void ReferencePage::select(int id)
{
    // A key not in the list is ignored and the selection stays as it was.
    const int row = m_list->indexOf(id);
    if (row < 0)
        return;
    const QModelIndex index = m_model->index(row, 0);
    // Setting the current index emits currentRowChanged, and so currentChanged; the explicit
    // select then marks the whole row.
    m_grid->setCurrentIndex(index);
    m_grid->selectionModel()->select(index, QItemSelectionModel::ClearAndSelect |
                                                QItemSelectionModel::Rows);
    m_grid->scrollTo(index);
}

void ReferencePage::showMessage(const QString& text)
{
    MessageBoxes::ask(this, {QString::fromUtf8(kCaption), text, QMessageBox::Warning,
                             QMessageBox::Ok, QMessageBox::Ok});
}

void ReferencePage::refreshKeeping(int id, int fallbackRow)
{
    // The list has read its rows again inside the change, or is to do it now.
    m_model->beginChange();
    m_model->endChange();
    if (m_list->indexOf(id) >= 0) {
        select(id);
        return;
    }
    const int rows = m_model->rowCount();
    // The kept row is gone, so the row at the old position is chosen, clamped to the list:
    // deleting row 4 of five leaves four rows, and qBound gives row 3, the new last one.
    if (rows > 0)
        select(m_model->idAt(qBound(0, fallbackRow, rows - 1)));
}

bool ReferencePage::tryChange(const std::function<bool()>& change)
{
    // Row and key are read before the change, since the reset loses the current index.
    const int before = m_grid->currentIndex().row();
    const int id = currentId();
    m_model->beginChange();
    try {
        const bool written = change();
        m_model->endChange();
        // A change that wrote nothing leaves an earlier true in place.
        m_changed = m_changed || written;
        return true;
    } catch (const ReferenceError& e) {
        m_model->endChange();
        refreshKeeping(id, before);
        // A conflict means the list in the database already differs, so it counts as changed
        // although this change failed.
        if (e.kind() == ReferenceError::Kind::Conflict)
            m_changed = true;
        showMessage(e.message());
        // Only an invalid name keeps the name dialog open for correction; other list errors close
        // it, because editing the name cannot help.
        return e.kind() != ReferenceError::Kind::InvalidName;
    } catch (const DbError& e) {
        m_model->endChange();
        refreshKeeping(id, before);
        // The clerk may try again with the same text once the cause is gone.
        MessageBoxes::error(this, e.message());
        return false;
    }
}

void ReferencePage::add()
{
    const ReferenceTable& t = m_list->table();
    ReferenceNameDialog dialog(t.noun, QStringLiteral("Название:"), QString(), this);
    int added = 0;
    dialog.setSubmit([&](const QString& text) {
        return tryChange([&] {
            // added stays 0 unless the list returned a key, so a cancelled or failed dialog
            // selects nothing afterwards.
            added = m_list->add(text);
            // An add is always counted as a write.
            return true;
        });
    });
    dialog.exec();
    if (added > 0)
        select(added);
}

void ReferencePage::renameCurrent()
{
    const int id = currentId();
    if (id == 0)
        return;
    const ReferenceTable& t = m_list->table();
    const QString name = m_list->rows().at(m_list->indexOf(id)).name;
    ReferenceNameDialog dialog(t.noun, QStringLiteral("Название:"), name, this);
    // rename's own result tells tryChange whether anything was written.
    dialog.setSubmit(
        [&](const QString& text) { return tryChange([&] { return m_list->rename(id, text); }); });
    if (dialog.exec() == QDialog::Accepted)
        select(id);
}

void ReferencePage::removeCurrent()
{
    const int id = currentId();
    if (id == 0)
        return;
    const ReferenceTable& t = m_list->table();
    const int row = m_grid->currentIndex().row();
    const QString name = m_list->rows().at(m_list->indexOf(id)).name;
    const auto answer =
        MessageBoxes::question(this, QString::fromUtf8(kCaption),
                               QStringLiteral("Удалить %1 «%2»?").arg(t.accusative, name),
                               QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    if (answer != QMessageBox::Yes)
        return;
    // tryChange is true on success and on list errors other than an invalid name; the grid then
    // re-reads and selects the row now at the deleted one's place.
    if (tryChange([&] {
            m_list->remove(id);
            return true;
        }))
        refreshKeeping(id, row);
}
