/*
 * setValues stores the sums under upper-cased field names. text() formats one field's sum with the
 * display format of the grid column bound to that field, and falls back to the dataset's generic
 * display text. paintEvent draws one cell per visible grid column at the header's section
 * positions, shifted to where the grid's viewport sits. The constructor ties repaints to column
 * resizes, moves, header geometry changes and horizontal scrolling, so the cells keep following
 * the columns.
 */
#include "app/PayRegisterFooter.h"

#include "platform/core/DatasetModel.h"
#include "platform/widgets/DataGrid.h"
#include "platform/widgets/GridDisplayFormat.h"

#include <QHeaderView>
#include <QPainter>
#include <QScrollBar>
#include <QTableView>

PayRegisterFooter::PayRegisterFooter(DataGrid* grid, QWidget* parent)
    : QWidget(parent), m_grid(grid)
{
    QHeaderView* header = grid->view()->horizontalHeader();
    for (auto signal : {&QHeaderView::sectionResized, &QHeaderView::sectionMoved})
        connect(header, signal, this, qOverload<>(&QWidget::update));
    connect(header, &QHeaderView::geometriesChanged, this, qOverload<>(&QWidget::update));
    connect(grid->view()->horizontalScrollBar(), &QScrollBar::valueChanged, this,
            qOverload<>(&QWidget::update));
}

void PayRegisterFooter::setValues(const QHash<QString, QVariant>& values)
{
    m_values.clear();
    // Keys are upper-cased here and in value(), so lookups ignore the case of the field name.
    for (auto it = values.begin(); it != values.end(); ++it)
        m_values.insert(it.key().toUpper(), it.value());
    update();
}

QString PayRegisterFooter::text(const QString& field) const
{
    const QVariant v = value(field);
    // A missing or null sum draws nothing under its column.
    if (!v.isValid() || v.isNull())
        return QString();
    for (int i = 0; i < m_grid->columnCount(); ++i) {
        const GridColumn* c = m_grid->column(i);
        if (c->fieldName().compare(field, Qt::CaseInsensitive) != 0)
            continue;
        // Only the first column bound to the field is used. An empty formatted result falls
        // through to the generic text below.
        const QString shown = GridDisplayFormat::format(v, c->displayFormat());
        if (!shown.isEmpty())
            return shown;
        break;
    }
    return DatasetModel::displayText(v, v.typeId() == QMetaType::Double ? -2 : 0);
}

QSize PayRegisterFooter::sizeHint() const
{
    return QSize(100, m_grid->rowPixelHeight() + 2);
}

void PayRegisterFooter::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), palette().button());
    p.setPen(palette().color(QPalette::Mid));
    p.drawLine(rect().topLeft(), rect().topRight());
    const QTableView* view = m_grid->view();
    const QHeaderView* header = view->horizontalHeader();
    // Columns are drawn where the grid's viewport shows them.
    const int left =
        view->viewport()->mapTo(window(), QPoint(0, 0)).x() - mapTo(window(), QPoint(0, 0)).x();
    for (int i = 0; i < m_grid->columnCount(); ++i) {
        if (header->isSectionHidden(i))
            continue;
        const QRect cell(left + header->sectionViewportPosition(i), 0, header->sectionSize(i),
                         height());
        // A section scrolled entirely to the left of the viewport ends before left and is skipped.
        if (cell.right() < left)
            continue;
        p.setPen(palette().color(QPalette::Mid));
        p.drawLine(cell.topRight(), cell.bottomRight());
        const GridColumn* column = m_grid->column(i);
        const QString shown = text(column->fieldName());
        if (shown.isEmpty())
            continue;
        p.setFont(column->font());
        p.setPen(column->fontColor());
        // The text is right-aligned, inset 2 pixels on the left and 3 on the right, in the
        // column's own font and colour.
        p.drawText(cell.adjusted(2, 0, -3, 0), Qt::AlignRight | Qt::AlignVCenter, shown);
    }
}
