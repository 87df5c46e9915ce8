/*
 * Implements the table part of a DataGrid on QTableView, with key handling that knows about the
 * grid's record set. Ctrl+Delete deletes the current record. When no cell editor is open, Ctrl+End
 * and Ctrl+Home seek to the set's ends, and Up or PageUp near the top reads rows above. When
 * editing is enabled, Down on the last row or Insert appends a record, and Escape cancels an edit.
 * The view also reads rows above on an upward wheel turn at the top, signals double clicks, and
 * keeps the indicator title cell over the header corner, updating the grid's footer on every
 * layout.
 */
#include "platform/widgets/GridTableView.h"

#include "platform/core/DbError.h"
#include "platform/widgets/DataGrid.h"
#include "platform/widgets/GridIndicatorTitle.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QScrollBar>
#include <QWheelEvent>

GridTableView::GridTableView(DataGrid* grid)
    : QTableView(grid), m_grid(grid), m_indicatorTitle(new GridIndicatorTitle(grid, this))
{
    // The indicator title is laid over that corner instead, in updateGeometries.
    setCornerButtonEnabled(false);
}

void GridTableView::keyPressEvent(QKeyEvent* event)
{
    RecordSet* records = m_grid->recordSet();
    // Checked before anything else, so it works even while a cell editor is open or the grid has
    // no set.
    if (event->key() == Qt::Key_Delete && (event->modifiers() & Qt::ControlModifier)) {
        m_grid->deleteCurrentRecord();
        return;
    }
    if (records && state() != EditingState) {
        // The first and last rows of a set read a window at a time are sought, not walked to.
        const bool ctrl = event->modifiers() & Qt::ControlModifier;
        try {
            // The grid follows the set to the row sought; the view's own move would then
            // read the held Ctrl as "deselect".
            if (ctrl && event->key() == Qt::Key_End && !records->allFetched()) {
                records->seekLast();
                return;
            }
            if (ctrl && event->key() == Qt::Key_Home && !records->atStart()) {
                records->seekFirst();
                return;
            }
            // Rows above are read when the current row lies within one scroll page of the top.
            // With a page step of 20, row 21 reads more and row 22 does not. The key then still
            // reaches the view, which makes the move itself.
            if ((event->key() == Qt::Key_Up || event->key() == Qt::Key_PageUp) &&
                !records->atStart() && currentIndex().row() <= verticalScrollBar()->pageStep() + 1)
                m_grid->readRowsAbove();
        } catch (const DbError& e) {
            m_grid->reportError(e);
            return;
        }
    }
    if (m_grid->editingEnabled() && records && state() != EditingState) {
        try {
            // True on the model's last row; on an empty model the current row −1 also counts as
            // the end.
            const bool atEnd = currentIndex().row() >= model()->rowCount() - 1;
            // Down adds a row only past the last row of a fully fetched set that is not already
            // inserting; Insert appends from any row.
            if ((event->key() == Qt::Key_Down && atEnd && !records->isInserting() &&
                 records->allFetched()) ||
                event->key() == Qt::Key_Insert) {
                records->append();
                return;
            }
            // Escape throws away the open record edit instead of passing the key on.
            if (event->key() == Qt::Key_Escape && records->isEditing()) {
                records->cancel();
                return;
            }
        } catch (const DbError& e) {
            m_grid->reportError(e.message());
            return;
        }
    }
    QTableView::keyPressEvent(event);
}

void GridTableView::wheelEvent(QWheelEvent* event)
{
    // At the top of a window that is not the list's top the bar cannot move: read on first.
    RecordSet* records = m_grid->recordSet();
    // A positive y angle means scrolling up.
    if (event->angleDelta().y() > 0 && records && !records->atStart() &&
        verticalScrollBar()->value() == verticalScrollBar()->minimum())
        m_grid->readRowsAbove();
    QTableView::wheelEvent(event);
}

void GridTableView::mouseDoubleClickEvent(QMouseEvent* event)
{
    // The view handles the click first; only a left-button double click is passed on to the grid.
    QTableView::mouseDoubleClickEvent(event);
    if (event->button() == Qt::LeftButton)
        m_grid->emitDoubleClick();
}

void GridTableView::updateGeometries()
{
    QTableView::updateGeometries();
    // The title cell is offset by the frame width and sized to the headers, with zero for any
    // hidden header.
    const int x = frameWidth();
    m_indicatorTitle->setGeometry(
        x, x, verticalHeader()->isHidden() ? 0 : verticalHeader()->width(),
        horizontalHeader()->isHidden() ? 0 : horizontalHeader()->height());
    m_indicatorTitle->raise();
    // The footer is laid out again whenever the view's geometry is.
    m_grid->updateFooter();
}

void GridTableView::focusInEvent(QFocusEvent* event)
{
    QTableView::focusInEvent(event);
    // The whole viewport is repainted on focus change, not only the current cell.
    viewport()->update();
}

void GridTableView::focusOutEvent(QFocusEvent* event)
{
    QTableView::focusOutEvent(event);
    viewport()->update();
}
