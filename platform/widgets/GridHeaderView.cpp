/*
 * Paints a grid's column titles itself, line by line: levels splits a title, sharesUpper decides
 * which upper lines merge across neighbouring columns, and paintCell draws each cell in the
 * style's header look. A left click on a column's own title part, away from resize handles,
 * becomes the grid's title-click report.
 */
#include "platform/widgets/GridHeaderView.h"

#include "platform/widgets/DataGrid.h"

#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionHeader>

GridHeaderView::GridHeaderView(DataGrid* grid, QWidget* parent)
    : QHeaderView(Qt::Horizontal, parent), m_grid(grid)
{
    // Section clicks, moving and highlighting are off; the mouse events below decide what a click
    // means.
    setSectionsClickable(false);
    setSectionsMovable(false);
    setHighlightSections(false);
    setMinimumSectionSize(0);
    setSectionResizeMode(QHeaderView::Interactive);
    setDefaultAlignment(Qt::AlignCenter);
}

QStringList GridHeaderView::levels(int logical) const
{
    // An out-of-range column gives one empty line, so callers can still take last().
    if (logical < 0 || logical >= m_grid->columnCount())
        return {QString()};
    return m_grid->column(logical)->titleCaption().split(u'|');
}

int GridHeaderView::lineHeight() const
{
    return fontMetrics().height() + 4;
}

QSize GridHeaderView::sizeHint() const
{
    QSize s = QHeaderView::sizeHint();
    const int line = lineHeight();
    int height = line;
    for (int i = 0; i < m_grid->columnCount(); ++i) {
        if (isSectionHidden(i))
            continue;
        const QStringList parts = levels(i);
        int own = line;
        if (m_grid->column(i)->titleVertical())
            own = qMax(line, fontMetrics().horizontalAdvance(parts.last()) + 8);
        // Height is the tallest visible column's upper lines plus its own part: "Sales|Q1" with
        // 20-pixel lines needs 40.
        height = qMax(height, int(parts.size() - 1) * line + own);
    }
    s.setHeight(height);
    return s;
}

int GridHeaderView::ownPartTop(int logical) const
{
    return int(levels(logical).size() - 1) * lineHeight();
}

bool GridHeaderView::sharesUpper(int a, int b, int level) const
{
    const QStringList la = levels(a);
    const QStringList lb = levels(b);
    // Line level is shared only when both titles have a line below it and all lines up to it
    // match; a title's last line is never shared.
    if (la.size() <= level + 1 || lb.size() <= level + 1)
        return false;
    for (int k = 0; k <= level; ++k) {
        if (la[k] != lb[k])
            return false;
    }
    return true;
}

void GridHeaderView::paintCell(QPainter& p, const QRect& rect, const QString& text, bool vertical,
                               bool sorted) const
{
    QStyleOptionHeader opt;
    initStyleOption(&opt);
    opt.rect = rect;
    opt.section = 0;
    opt.position = QStyleOptionHeader::Middle;
    opt.text.clear();
    p.save();
    style()->drawControl(QStyle::CE_Header, &opt, &p, this);
    p.restore();
    QRect inner = rect.adjusted(2, 1, -2, -1);
    if (sorted) {
        // Ascending, drawn as the style draws a sorted header's arrow.
        const int size = std::min(inner.height(), 10);
        QStyleOptionHeader arrow = opt;
        arrow.sortIndicator = QStyleOptionHeader::SortDown;
        arrow.rect = QRect(inner.right() - size + 1, inner.center().y() - size / 2, size, size);
        style()->drawPrimitive(QStyle::PE_IndicatorHeaderArrow, &arrow, &p, this);
        inner.setRight(inner.right() - size - 2);
    }
    p.setPen(m_grid->titleFontColor().isValid() ? m_grid->titleFontColor()
                                                : palette().color(QPalette::ButtonText));
    if (vertical) {
        p.save();
        // Rotating -90 degrees about the bottom-left corner makes text run upwards, with width and
        // height swapped.
        p.translate(inner.left(), inner.bottom());
        p.rotate(-90);
        const QRect r(0, 0, inner.height(), inner.width());
        p.drawText(r, Qt::AlignLeft | Qt::AlignVCenter,
                   fontMetrics().elidedText(text, Qt::ElideRight, r.width()));
        p.restore();
    } else {
        // Wrapped text that would overflow the cell's height is cut to one elided line instead.
        const QString shown =
            fontMetrics().boundingRect(inner, Qt::AlignCenter | Qt::TextWordWrap, text).height() >
                    inner.height()
                ? fontMetrics().elidedText(text, Qt::ElideRight, inner.width())
                : text;
        p.drawText(inner, Qt::AlignCenter | Qt::TextWordWrap, shown);
    }
}

void GridHeaderView::paintEvent(QPaintEvent*)
{
    QPainter p(viewport());
    // The whole viewport is painted here rather than per section, since a merged upper cell spans
    // several sections.
    p.fillRect(viewport()->rect(), palette().button());
    const int line = lineHeight();
    const int height = viewport()->height();
    // Visible columns in on-screen order.
    QList<int> order;
    for (int v = 0; v < count(); ++v) {
        const int logical = logicalIndex(v);
        // Zero-width sections are left out, so they neither draw nor break a merged run.
        if (!isSectionHidden(logical) && sectionSize(logical) > 0)
            order.append(logical);
    }
    for (int i = 0; i < order.size(); ++i) {
        const int logical = order[i];
        const QStringList parts = levels(logical);
        const int x = sectionViewportPosition(logical);
        // Upper lines, each painted once by the first column of its run.
        for (int k = 0; k + 1 < parts.size(); ++k) {
            if (i > 0 && sharesUpper(order[i - 1], logical, k))
                continue;
            int width = sectionSize(logical);
            // Titles "Q1|Jan", "Q1|Feb", "Q1|Mar" side by side give one "Q1" cell as wide as all
            // three.
            for (int j = i + 1; j < order.size() && sharesUpper(logical, order[j], k); ++j)
                width += sectionSize(order[j]);
            paintCell(p, QRect(x, k * line, width, line), parts[k], false);
        }
        // The own part reaches the bottom of the viewport, so shallower titles get taller cells.
        const int top = int(parts.size() - 1) * line;
        paintCell(p, QRect(x, top, sectionSize(logical), height - top), parts.last(),
                  m_grid->column(logical)->titleVertical(),
                  isSortIndicatorShown() && sortIndicatorSection() == logical);
    }
}

bool GridHeaderView::nearHandle(const QPoint& pos) const
{
    const int margin = style()->pixelMetric(QStyle::PM_HeaderGripMargin, nullptr, this) + 1;
    // Points a margin either side falling in different sections mean a boundary is near; such
    // presses are left for resizing.
    return logicalIndexAt(pos.x() - margin) != logicalIndexAt(pos.x() + margin);
}

void GridHeaderView::mousePressEvent(QMouseEvent* event)
{
    const QPoint pos = event->position().toPoint();
    m_pressed = -1;
    if (event->button() == Qt::LeftButton && !nearHandle(pos)) {
        const int logical = logicalIndexAt(pos);
        // Presses on shared upper lines do not start a click.
        if (logical >= 0 && pos.y() >= ownPartTop(logical))
            m_pressed = logical;
    }
    QHeaderView::mousePressEvent(event);
}

void GridHeaderView::mouseReleaseEvent(QMouseEvent* event)
{
    QHeaderView::mouseReleaseEvent(event);
    const QPoint pos = event->position().toPoint();
    const int pressed = m_pressed;
    m_pressed = -1;
    // It reports only when press and release fall on the same column's own part.
    if (pressed >= 0 && event->button() == Qt::LeftButton && logicalIndexAt(pos) == pressed &&
        pos.y() >= ownPartTop(pressed))
        m_grid->emitTitleClick(pressed);
}
