/*
 * Paints the footer row: for each visible column a bordered cell aligned with its header section,
 * holding the grid's footer value right-aligned in the column's font and colour. Header resizes
 * and geometry changes repaint it, and setColumnsOffset shifts all cells right.
 */
#include "platform/widgets/GridFooterBar.h"

#include "platform/widgets/DataGrid.h"
#include "platform/widgets/GridDisplayFormat.h"

#include <QHeaderView>
#include <QPainter>

GridFooterBar::GridFooterBar(DataGrid* grid, QHeaderView* header, QWidget* parent)
    : QWidget(parent), m_grid(grid), m_header(header)
{
    setObjectName(QStringLiteral("footer"));
    connect(header, &QHeaderView::sectionResized, this, qOverload<>(&QWidget::update));
    connect(header, &QHeaderView::geometriesChanged, this, qOverload<>(&QWidget::update));
}

QSize GridFooterBar::sizeHint() const
{
    // Height matches one grid row.
    return QSize(100, m_grid->rowPixelHeight());
}

void GridFooterBar::setColumnsOffset(int pixels)
{
    if (m_offset != pixels) {
        m_offset = pixels;
        update();
    }
}

void GridFooterBar::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), palette().button());
    p.setPen(palette().color(QPalette::Mid));
    p.drawLine(rect().topLeft(), rect().topRight());
    for (int i = 0; i < m_grid->columnCount(); ++i) {
        if (m_header->isSectionHidden(i))
            continue;
        // Viewport positions follow the header's horizontal scrolling.
        const int x = m_offset + m_header->sectionViewportPosition(i);
        const QRect cell(x, 0, m_header->sectionSize(i), height());
        p.setPen(palette().color(QPalette::Mid));
        p.drawLine(cell.topRight(), cell.bottomRight());
        const QVariant value = m_grid->footerValue(i);
        // Only the border is drawn for a column without a valid value.
        if (!value.isValid())
            continue;
        const GridColumn* column = m_grid->column(i);
        QString text = GridDisplayFormat::format(value, column->displayFormat());
        // When the display format yields nothing, doubles show with two decimals, e.g. 12.5 as
        // 12.50, and other values as their own text.
        if (text.isEmpty())
            text = value.typeId() == QMetaType::Double ? QString::number(value.toDouble(), 'f', 2)
                                                       : value.toString();
        p.setFont(column->font());
        p.setPen(column->fontColor());
        p.drawText(cell.adjusted(2, 0, -3, 0), Qt::AlignRight | Qt::AlignVCenter, text);
    }
}
