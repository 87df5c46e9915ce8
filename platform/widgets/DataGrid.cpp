/*
 * A grid widget that shows a RecordSet, either a data source's dataset or a MemTable, through a
 * GridModel in a GridTableView, laid out by a list of GridColumn objects with a totals row and a
 * horizontal scroll bar under it. The grid's current row and the records' current row follow each
 * other: afterScroll drives syncFromData, the view's currentRowChanged drives syncToData, and
 * m_syncing stops each from echoing the other. Column and appearance changes end in relayout,
 * which beginUpdate and endUpdate defer by counting depth. m_applyingGeometry stops header resizes
 * and column widths from feeding back into each other. Footer sums are computed later on a zero
 * timer, and database errors go to the failed signal or to a message box.
 */
#include "platform/widgets/DataGrid.h"

#include "platform/core/DbErrorWords.h"

#include "platform/core/DataSource.h"
#include "platform/core/Dataset.h"
#include "platform/core/DatasetModel.h"
#include "platform/core/DbError.h"
#include "platform/core/MemTable.h"
#include "platform/widgets/GridDisplayFormat.h"
#include "platform/widgets/GridFooterBar.h"
#include "platform/widgets/GridHeaderView.h"
#include "platform/widgets/GridIndicatorHeader.h"
#include "platform/widgets/GridIndicatorTitle.h"
#include "platform/widgets/GridItemDelegate.h"
#include "platform/widgets/GridModel.h"
#include "platform/widgets/GridTableView.h"
#include "platform/widgets/MessageBoxes.h"

#include <QEvent>
#include <QGridLayout>
#include <QMenu>
#include <QMetaMethod>
#include <QScrollBar>
#include <QTimer>

namespace {

// Upper bound in pixels for widths from defaultColumnWidth.
constexpr int kMaxDefaultWidth = 250;

} // namespace

DataGrid::DataGrid(QWidget* parent)
    : QFrame(parent), m_view(new GridTableView(this)), m_header(new GridHeaderView(this, m_view)),
      m_footer(nullptr), m_hscroll(new QScrollBar(Qt::Horizontal, this)),
      m_model(new GridModel(this))
{
    setFrameShape(QFrame::StyledPanel);
    setFrameShadow(QFrame::Sunken);
    // Created here once m_header exists, since the footer is given the header.
    m_footer = new GridFooterBar(this, m_header, this);
    // Stays hidden until relayout finds a column with footers.
    m_footer->hide();

    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_view, 0, 0);
    layout->addWidget(m_footer, 1, 0);
    layout->addWidget(m_hscroll, 2, 0);

    m_view->setFrameShape(QFrame::NoFrame);
    m_view->setHorizontalHeader(m_header);
    m_view->setVerticalHeader(new GridIndicatorHeader(this, m_view));
    m_view->setModel(m_model);
    m_view->setItemDelegate(new GridItemDelegate(this));
    m_view->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_view->setSelectionMode(QAbstractItemView::SingleSelection);
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_view->setShowGrid(true);
    m_view->setWordWrap(false);
    // The inner bar stays hidden; it only supplies the range that the outer bar mirrors.
    m_view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_view->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_view->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    m_view->setTabKeyNavigation(false);
    setFocusProxy(m_view);

    // The view's own horizontal bar is replaced by one under the footer row.
    QScrollBar* inner = m_view->horizontalScrollBar();
    m_hscroll->hide();
    // The outer bar copies the inner bar's range and steps, and shows only when there is something
    // to scroll.
    connect(inner, &QScrollBar::rangeChanged, this, [this, inner](int min, int max) {
        m_hscroll->setRange(min, max);
        m_hscroll->setPageStep(inner->pageStep());
        m_hscroll->setSingleStep(inner->singleStep());
        m_hscroll->setVisible(max > min);
    });
    // Values are kept in step both ways; QScrollBar::setValue emits only on a change, so the pair
    // does not loop.
    connect(m_hscroll, &QScrollBar::valueChanged, inner, &QScrollBar::setValue);
    connect(inner, &QScrollBar::valueChanged, m_hscroll, &QScrollBar::setValue);
    // The footer repaints on each horizontal scroll, so its cells stay under their columns.
    connect(inner, &QScrollBar::valueChanged, m_footer, qOverload<>(&QWidget::update));

    connect(m_view->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) { syncToData(current.row()); });
    // A window of rows that starts below the list's first row reads on upwards at its top.
    connect(m_view->verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        // The read runs on a zero timer, after the scroll handling is finished.
        if (value == m_view->verticalScrollBar()->minimum() && m_records && !m_records->atStart())
            QTimer::singleShot(0, this, &DataGrid::readRowsAbove);
    });
    // A reset rebuilds the header's sections, so hidden state, widths, the sort mark, the current
    // row and the totals are applied again.
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] {
        updateSortIndicator();
        applyColumnGeometry();
        syncFromData();
        invalidateFooter();
    });
    connect(m_model, &QAbstractItemModel::rowsInserted, this, &DataGrid::invalidateFooter);
    connect(m_model, &QAbstractItemModel::rowsRemoved, this, &DataGrid::invalidateFooter);
    connect(m_model, &QAbstractItemModel::dataChanged, this, &DataGrid::invalidateFooter);
    connect(m_header, &QHeaderView::sectionResized, this, [this](int logical, int, int size) {
        // Out-of-range sections and the grid's own resizes are ignored. The flag stays set around
        // setWidth, so columnChanged only repaints instead of calling relayout.
        if (m_applyingGeometry || logical < 0 || logical >= columnCount())
            return;
        m_applyingGeometry = true;
        column(logical)->setWidth(size);
        m_applyingGeometry = false;
    });
    relayout();
}

DataGrid::~DataGrid()
{
    // The parts that paint columns go before the columns do.
    for (const auto& c : m_recordConnections)
        disconnect(c);
    // The view and footer are deleted here, before the member destructors destroy m_columns.
    delete m_view;
    delete m_footer;
}

QTableView* DataGrid::view() const
{
    return m_view;
}

void DataGrid::setDataSource(DataSource* source)
{
    m_dataSource = source;
    // A null source binds nothing and empties the grid.
    bind(source ? source->dataset() : nullptr);
}

void DataGrid::setMemTable(MemTable* table)
{
    m_dataSource = nullptr;
    bind(table);
}

// Connections to the previous record set are dropped before the new set is connected, so its
// signals no longer reach the grid. stateChanged repaints the row indicator column.
void DataGrid::bind(RecordSet* records)
{
    for (const auto& c : m_recordConnections)
        disconnect(c);
    m_recordConnections.clear();
    m_records = records;
    m_model->setRecordSet(records);
    if (records) {
        m_recordConnections << connect(records, &RecordSet::afterScroll, this,
                                       &DataGrid::syncFromData);
        m_recordConnections << connect(records, &RecordSet::stateChanged,
                                       m_view->verticalHeader()->viewport(),
                                       qOverload<>(&QWidget::update));
    }
    relayout();
    syncFromData();
}

Dataset* DataGrid::dataset() const
{
    // Null when nothing is bound or the bound set is a MemTable; memTable() is the reverse.
    return qobject_cast<Dataset*>(m_records);
}

MemTable* DataGrid::memTable() const
{
    return qobject_cast<MemTable*>(m_records);
}

int DataGrid::columnIndex(const GridColumn* column) const
{
    for (size_t i = 0; i < m_columns.size(); ++i) {
        if (m_columns[i].get() == column)
            return int(i);
    }
    return -1;
}

GridColumn* DataGrid::addColumn(const QString& fieldName)
{
    m_columns.push_back(std::make_unique<GridColumn>(this));
    GridColumn* c = m_columns.back().get();
    // setFieldName runs with the depth raised, so any relayout it triggers is only marked pending;
    // the one reset and relayout below covers it, unless an outer beginUpdate is still open.
    ++m_updateDepth;
    c->setFieldName(fieldName);
    --m_updateDepth;
    m_relayoutPending = true;
    if (m_updateDepth == 0) {
        m_model->resetColumns();
        relayout();
    }
    return c;
}

void DataGrid::removeColumn(int i)
{
    if (i < 0 || i >= columnCount())
        return;
    // Erasing destroys the column, so any pointer to it stops being valid.
    m_columns.erase(m_columns.begin() + i);
    m_relayoutPending = true;
    if (m_updateDepth == 0) {
        m_model->resetColumns();
        relayout();
    }
}

void DataGrid::clearColumns()
{
    m_columns.clear();
    m_relayoutPending = true;
    if (m_updateDepth == 0) {
        m_model->resetColumns();
        relayout();
    }
}

void DataGrid::beginUpdate()
{
    ++m_updateDepth;
}

void DataGrid::endUpdate()
{
    // An endUpdate without a matching beginUpdate is ignored, and only the outermost call does the
    // work. For example, begin, begin, three addColumn calls, end, end gives one column reset and
    // one relayout.
    if (m_updateDepth == 0 || --m_updateDepth > 0)
        return;
    if (m_relayoutPending) {
        m_model->resetColumns();
        relayout();
    }
}

void DataGrid::setFontColor(const QColor& color)
{
    m_fontColor = color;
    m_view->viewport()->update();
}

QFont DataGrid::titleFont() const
{
    // Without a title font of its own, the title follows the grid's font.
    return m_titleFont ? *m_titleFont : font();
}

void DataGrid::setTitleFont(const QFont& font)
{
    m_titleFont = font;
    relayout();
}

void DataGrid::setTitleFontColor(const QColor& color)
{
    m_titleFontColor = color;
    m_header->viewport()->update();
}

void DataGrid::setEvenRowColor(const QColor& color)
{
    m_evenRowColor = color;
    m_view->viewport()->update();
}

void DataGrid::setOddRowColor(const QColor& color)
{
    m_oddRowColor = color;
    m_view->viewport()->update();
}

void DataGrid::setRowHeight(int pixels)
{
    m_rowHeight = pixels;
    relayout();
}

void DataGrid::setRowLines(int lines)
{
    m_rowLines = lines;
    relayout();
}

int DataGrid::rowPixelHeight() const
{
    int text = QFontMetrics(font()).height();
    for (const auto& c : m_columns) {
        if (c->isVisible() && c->hasOwnFont())
            text = qMax(text, QFontMetrics(c->font()).height());
    }
    return qMax(m_rowHeight, qMax(1, m_rowLines) * text + 3);
}

void DataGrid::setKeepSelectionVisible(bool on)
{
    m_keepSelection = on;
    m_view->viewport()->update();
}

void DataGrid::setEditingEnabled(bool on)
{
    m_editing = on;
    // Editing turns on the edit triggers and selects single cells; without it, whole rows are
    // selected and nothing can be edited.
    m_view->setEditTriggers(
        on ? QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                 QAbstractItemView::AnyKeyPressed | QAbstractItemView::SelectedClicked
           : QAbstractItemView::NoEditTriggers);
    m_view->setSelectionBehavior(on ? QAbstractItemView::SelectItems
                                    : QAbstractItemView::SelectRows);
    m_view->viewport()->update();
}

void DataGrid::setIndicatorDropDownSign(bool on)
{
    m_dropDownSign = on;
    m_view->indicatorTitle()->update();
}

int DataGrid::currentRow() const
{
    const QModelIndex current = m_view->currentIndex();
    return current.isValid() ? current.row() : -1;
}

int DataGrid::fieldIndexOf(const GridColumn& column) const
{
    // Returns -1 when nothing is bound or the column has no field name.
    if (!m_records || column.fieldName().isEmpty())
        return -1;
    return m_records->fieldIndex(column.fieldName());
}

QString DataGrid::cellText(int row, int column) const
{
    // column must be a valid index, because the column is dereferenced. A display format is tried
    // first; empty formatted text falls back to the source model's display text.
    const GridColumn* c = this->column(column);
    const int f = fieldIndexOf(*c);
    if (f < 0)
        return QString();
    if (!c->displayFormat().isEmpty()) {
        const QString text =
            GridDisplayFormat::format(m_records->value(row, f), c->displayFormat());
        if (!text.isEmpty())
            return text;
    }
    const QAbstractItemModel* src = m_model->source();
    return src->data(src->index(row, f), Qt::DisplayRole).toString();
}

GridCellParams DataGrid::cellParams(int row, int column) const
{
    const GridColumn* c = this->column(column);
    GridCellParams params;
    // Rows alternate between the even and odd colors. The hook runs last, so it can override any
    // of these values.
    params.background = isEvenRow(row) ? m_evenRowColor : m_oddRowColor;
    params.fontColor = c->fontColor();
    params.font = c->font();
    // Check columns get no text.
    if (!m_model->isCheckColumn(column))
        params.text = cellText(row, column);
    if (m_cellHook)
        m_cellHook(*c, row, params);
    return params;
}

int DataGrid::defaultColumnWidth(const GridColumn& column) const
{
    const int f = fieldIndexOf(column);
    // The field's display width in characters (10 when unbound) times the average character width,
    // plus 4, raised to fit the title and capped at 250. Example: 12 characters at 7 px give 88,
    // and a 60 px title needs 68, so the width is 88; 50 characters would give 354, capped to 250.
    const int chars = f >= 0 ? DatasetModel::displayWidth(m_records->field(f)) : 10;
    const QFontMetrics fm(column.font());
    int width = chars * fm.averageCharWidth() + 4;
    // Only the text after the last '|' of the caption is measured.
    const QString title = column.titleCaption().section(u'|', -1);
    width = qMax(width, QFontMetrics(titleFont()).horizontalAdvance(title) + 8);
    return qMin(width, kMaxDefaultWidth);
}

void DataGrid::columnChanged(GridColumn* column, bool geometry)
{
    Q_UNUSED(column);
    // Geometry changes relayout unless they come from a header resize; other changes only repaint.
    // Totals are recomputed in every case.
    if (geometry && !m_applyingGeometry)
        relayout();
    else
        m_view->viewport()->update();
    invalidateFooter();
}

void DataGrid::relayout()
{
    // Inside beginUpdate, the work is only marked for endUpdate.
    if (m_updateDepth > 0) {
        m_relayoutPending = true;
        return;
    }
    m_relayoutPending = false;
    m_header->setFont(titleFont());
    m_view->verticalHeader()->setDefaultSectionSize(rowPixelHeight());
    applyColumnGeometry();
    bool footers = false;
    // The footer row shows only when some column has footers, and it is as tall as a data row.
    for (const auto& c : m_columns)
        footers = footers || !c->footers().isEmpty();
    m_footer->setVisible(footers);
    m_footer->setFixedHeight(rowPixelHeight());
    m_header->updateGeometry();
    m_view->relayout();
    m_header->viewport()->update();
    m_view->viewport()->update();
    invalidateFooter();
}

void DataGrid::applyColumnGeometry()
{
    if (m_applyingGeometry)
        return;
    m_applyingGeometry = true;
    // Only sections present in both the columns and the header are touched, since the header can
    // lag behind the columns until the model resets.
    const int n = qMin(columnCount(), m_header->count());
    for (int i = 0; i < n; ++i) {
        const GridColumn* c = column(i);
        m_header->setSectionHidden(i, !c->isVisible());
        if (m_header->sectionSize(i) != c->width() || !c->isVisible())
            m_header->resizeSection(i, c->width());
    }
    m_applyingGeometry = false;
}

void DataGrid::readRowsAbove()
{
    if (!m_records || m_records->atStart())
        return;
    QScrollBar* bar = m_view->verticalScrollBar();
    const int top = bar->value();
    try {
        // Reads up to 100 earlier rows. The view scrolls by item, so moving the bar by the number
        // added keeps the same rows in view: top 0 with 100 added becomes 100. Errors are reported
        // instead of thrown, since this runs from a timer.
        const int added = m_records->fetchBefore(100);
        if (added > 0)
            bar->setValue(top + added);
    } catch (const DbError& e) {
        reportError(e);
    }
}

void DataGrid::updateSortIndicator()
{
    // The indicator goes on the first column whose field matches the sort field
    // case-insensitively, always ascending. It is hidden when there is no sort field or no column
    // matches.
    const QString field = m_records ? m_records->sortField() : QString();
    int section = -1;
    for (int i = 0; i < columnCount() && !field.isEmpty() && section < 0; ++i) {
        if (column(i)->fieldName().compare(field, Qt::CaseInsensitive) == 0)
            section = i;
    }
    m_header->setSortIndicatorShown(section >= 0);
    if (section >= 0)
        m_header->setSortIndicator(section, Qt::AscendingOrder);
}

void DataGrid::syncFromData()
{
    if (!m_records || m_syncing)
        return;
    const int row = m_records->currentRow();
    // m_syncing stops the currentRowChanged this causes from being sent back through syncToData. A
    // row out of range, or a grid with no columns, clears the selection.
    m_syncing = true;
    if (row < 0 || row >= m_model->rowCount() || columnCount() == 0) {
        m_view->selectionModel()->clearCurrentIndex();
        m_view->selectionModel()->clearSelection();
    } else {
        // The current column is kept. If it is missing or hidden, the first visible column is
        // used, or the last column when every column is hidden.
        int col = m_view->currentIndex().isValid() ? m_view->currentIndex().column() : -1;
        if (col < 0 || col >= columnCount() || m_header->isSectionHidden(col)) {
            col = 0;
            while (col + 1 < columnCount() && m_header->isSectionHidden(col))
                ++col;
        }
        const QModelIndex index = m_model->index(row, col);
        // In editing mode only the cell is selected; otherwise the whole row is.
        m_view->selectionModel()->setCurrentIndex(
            index, QItemSelectionModel::ClearAndSelect |
                       (m_editing ? QItemSelectionModel::NoUpdate : QItemSelectionModel::Rows));
        if (m_editing)
            m_view->selectionModel()->select(index, QItemSelectionModel::ClearAndSelect);
        m_view->scrollTo(index);
    }
    m_syncing = false;
    m_view->verticalHeader()->viewport()->update();
}

void DataGrid::syncToData(int row)
{
    // The indicator column repaints even when nothing is moved. A move is skipped while echoing a
    // sync or when the row is already current.
    m_view->verticalHeader()->viewport()->update();
    if (!m_records || m_syncing || row < 0 || row == m_records->currentRow())
        return;
    try {
        m_records->setCurrentRow(row);
    } catch (const DbError& e) {
        // Back to the row the data stayed on, once the selection change is over.
        QTimer::singleShot(0, this, [this, e] {
            syncFromData();
            reportError(e);
        });
    }
}

void DataGrid::reportError(const QString& message)
{
    // A connected failed signal takes over error reporting from the message box.
    if (isSignalConnected(QMetaMethod::fromSignal(&DataGrid::failed)))
        emit failed(message, QString());
    else
        MessageBoxes::error(this, message);
}

void DataGrid::reportError(const DbError& error)
{
    // DbErrorWords gives the error's text and details; the details are shown only when there are
    // some.
    const DbErrorWords words = DbErrorWords::of(error);
    if (isSignalConnected(QMetaMethod::fromSignal(&DataGrid::failed)))
        emit failed(words.text, words.details);
    else if (words.details.isEmpty())
        MessageBoxes::error(this, words.text);
    else
        MessageBoxes::error(this, words.text, words.details);
}

void DataGrid::deleteCurrentRecord()
{
    if (!m_records || m_records->recordCount() == 0)
        return;
    // Deleting needs a bound, non-empty set and a Yes answer; No is the default button.
    if (MessageBoxes::question(
            this, QStringLiteral("Подтверждение"), QStringLiteral("Удалить запись?"),
            QMessageBox::Yes | QMessageBox::No, QMessageBox::No) != QMessageBox::Yes)
        return;
    try {
        m_records->remove();
    } catch (const DbError& e) {
        reportError(e);
    }
}

void DataGrid::emitTitleClick(int column)
{
    // Emitted only for columns whose title acts as a button.
    if (column >= 0 && column < columnCount() && this->column(column)->titleButton())
        emit titleBtnClick(column, this->column(column));
}

void DataGrid::emitIndicatorTitlePress(Qt::MouseButton button, const QPoint& pos)
{
    // A connected handler replaces the indicator menu.
    if (isSignalConnected(QMetaMethod::fromSignal(&DataGrid::indicatorTitleMouseDown)))
        emit indicatorTitleMouseDown(button, pos);
    else if (m_indicatorMenu)
        m_indicatorMenu->popup(mapToGlobal(pos));
}

QVariant DataGrid::footerValue(int column) const
{
    // Null out of range and before any totals have been computed.
    if (column < 0 || size_t(column) >= m_footerValues.size())
        return QVariant();
    return m_footerValues[size_t(column)];
}

void DataGrid::invalidateFooter()
{
    // Many changes in one pass collapse into one computeFooter on the next event loop turn. While
    // the footer is hidden nothing is scheduled, and m_footerDirty stays set.
    m_footerDirty = true;
    if (m_footer->isHidden() || m_footerScheduled)
        return;
    m_footerScheduled = true;
    QTimer::singleShot(0, this, &DataGrid::computeFooter);
}

void DataGrid::computeFooter()
{
    m_footerScheduled = false;
    // Each column starts at null, so columns without footers and unsupported field types show
    // nothing.
    m_footerValues.assign(m_columns.size(), QVariant());
    if (!m_records || !m_records->isOpen())
        return;
    bool any = false;
    for (const auto& c : m_columns)
        any = any || !c->footers().isEmpty();
    if (!any)
        return;
    // A sum covers every row, not only those read so far.
    if (!m_records->allFetched()) {
        try {
            m_records->fetchAll();
        } catch (const DbError& e) {
            // If fetching fails, the sums cover only the rows read so far.
            reportError(e);
        }
    }
    const int rows = m_records->recordCount();
    for (size_t i = 0; i < m_columns.size(); ++i) {
        const GridColumn* c = m_columns[i].get();
        if (c->footers().isEmpty())
            continue;
        // Only a column's first footer is summed, over the footer's own field name or else the
        // column's field.
        const GridFooter& footer = c->footers().first();
        const int f =
            m_records->fieldIndex(footer.fieldName.isEmpty() ? c->fieldName() : footer.fieldName);
        if (f < 0)
            continue;
        const FieldType type = m_records->field(f).type;
        // Integer types are summed as qlonglong, Float and Bcd as double; other types stay null.
        if (type == FieldType::SmallInt || type == FieldType::Integer ||
            type == FieldType::LargeInt) {
            qlonglong sum = 0;
            for (int r = 0; r < rows; ++r)
                sum += m_records->value(r, f).toLongLong();
            m_footerValues[i] = sum;
        } else if (type == FieldType::Float || type == FieldType::Bcd) {
            double sum = 0;
            for (int r = 0; r < rows; ++r)
                sum += m_records->value(r, f).toDouble();
            m_footerValues[i] = sum;
        }
    }
    m_footerDirty = false;
    m_footer->update();
}

void DataGrid::updateFooter()
{
    // The footer is shifted by the row indicator's width, so its cells line up with the columns.
    m_footer->setColumnsOffset(
        m_view->verticalHeader()->isHidden() ? 0 : m_view->verticalHeader()->width());
}

void DataGrid::changeEvent(QEvent* event)
{
    QFrame::changeEvent(event);
    // A new font changes row and footer heights, so the layout is redone.
    if (event->type() == QEvent::FontChange)
        relayout();
}
