#pragma once

#include "platform/core/DataSource.h"
#include "platform/core/RecordSet.h"
#include "platform/widgets/GridColumn.h"

#include <QColor>
#include <QFrame>
#include <QMenu>
#include <QPointer>
#include <functional>
#include <memory>
#include <vector>

class Dataset;
class MemTable;
class GridModel;
class GridTableView;
class GridHeaderView;
class GridFooterBar;
class QScrollBar;
class QTableView;

// What a cell is painted with; a cell-params hook may change it.
struct GridCellParams
{
    QColor background;
    QColor fontColor;
    QFont font;
    QString text;
};

class DbError;

// The data grid: rows of a Dataset (through a DataSource) or of a MemTable, shown in columns
// of its own (a column list separate from the fields), with multi-line titles, a row
// indicator, check-box cells, edit buttons, a footer row with sums and alternating row
// colours. The current row follows the data both ways. Data errors are reported through
// failed(), or shown in a message box when nothing listens to it.
class DataGrid : public QFrame
{
    Q_OBJECT
  public:
    explicit DataGrid(QWidget* parent = nullptr);
    ~DataGrid() override;

    void setDataSource(DataSource* source);
    DataSource* dataSource() const { return m_dataSource; }
    void setMemTable(MemTable* table);
    // The Dataset or MemTable behind the grid; null when unbound.
    RecordSet* recordSet() const { return m_records; }
    Dataset* dataset() const;
    MemTable* memTable() const;
    QTableView* view() const;

    // Columns.
    int columnCount() const { return int(m_columns.size()); }
    GridColumn* column(int i) const { return m_columns[size_t(i)].get(); }
    int columnIndex(const GridColumn* column) const;
    GridColumn* addColumn(const QString& fieldName = QString());
    void removeColumn(int i);
    void clearColumns();
    // Batches column changes into one relayout.
    void beginUpdate();
    void endUpdate();

    // Grid font is the widget's font; its colour is kept here.
    QColor fontColor() const { return m_fontColor; }
    void setFontColor(const QColor& color);
    QFont titleFont() const;
    void setTitleFont(const QFont& font);
    QColor evenRowColor() const { return m_evenRowColor; }
    void setEvenRowColor(const QColor& color);
    QColor oddRowColor() const { return m_oddRowColor; }
    void setOddRowColor(const QColor& color);
    // The least row height in pixels; the text's own height wins over smaller values, so the
    // normal value 4 gives rows as high as the font needs.
    int rowHeight() const { return m_rowHeight; }
    void setRowHeight(int pixels);
    int rowLines() const { return m_rowLines; }
    void setRowLines(int lines);
    // Pixels a row takes on screen.
    int rowPixelHeight() const;

    bool keepSelectionVisible() const { return m_keepSelection; }
    void setKeepSelectionVisible(bool on);
    // In-place editing of cells (off by default).
    bool editingEnabled() const { return m_editing; }
    void setEditingEnabled(bool on);
    // The indicator's title cell: a drop-down mark, and presses reported as
    // indicatorTitleMouseDown.
    bool indicatorDropDownSign() const { return m_dropDownSign; }
    void setIndicatorDropDownSign(bool on);
    // The menu of the indicator's title cell; a press there pops it up unless
    // indicatorTitleMouseDown is connected, which then takes the press instead.
    QMenu* indicatorMenu() const { return m_indicatorMenu; }
    void setIndicatorMenu(QMenu* menu) { m_indicatorMenu = menu; }
    // Colour of the title text; invalid means the style's.
    QColor titleFontColor() const { return m_titleFontColor; }
    void setTitleFontColor(const QColor& color);

    using CellParamsHook =
        std::function<void(const GridColumn& column, int row, GridCellParams& params)>;
    void setCellParamsHook(CellParamsHook hook) { m_cellHook = std::move(hook); }

    // Row shown as current; -1 when there are no rows.
    int currentRow() const;
    // Field index of the column's field in the bound data; -1 when it has none.
    int fieldIndexOf(const GridColumn& column) const;
    // The footer's value (a sum over all rows), invalid when the column has no footer.
    QVariant footerValue(int column) const;
    // Text shown in a cell.
    QString cellText(int row, int column) const;
    // Default width of a column given no width: its field's display width in characters.
    int defaultColumnWidth(const GridColumn& column) const;

    // Used by the helpers that draw the grid.
    void columnChanged(GridColumn* column, bool geometry);
    CellParamsHook cellParamsHook() const { return m_cellHook; }
    GridCellParams cellParams(int row, int column) const;
    bool isEvenRow(int row) const { return (row + 1) % 2 == 0; }
    void reportError(const QString& message);
    // A database failure in the program's words (DbErrorWords), the engine's text as details.
    void reportError(const DbError& error);
    void deleteCurrentRecord();
    void emitTitleClick(int column);
    void emitIndicatorTitlePress(Qt::MouseButton button, const QPoint& viewPos);
    void emitDoubleClick() { emit dblClick(); }
    void updateFooter();
    // Reads rows before the first held when the set starts further up its order, keeping the
    // rows on screen where they are.
    void readRowsAbove();

  signals:
    void dblClick();
    void titleBtnClick(int index, GridColumn* column);
    // pos in the grid's own coordinates.
    void indicatorTitleMouseDown(Qt::MouseButton button, const QPoint& pos);
    // details: the engine's own text behind message; empty when message says all.
    void failed(const QString& message, const QString& details);

  protected:
    void changeEvent(QEvent* event) override;

  private:
    void bind(RecordSet* records);
    void relayout();
    void applyColumnGeometry();
    void syncFromData();
    void syncToData(int row);
    void invalidateFooter();
    // The title of the column the rows are sorted by carries the arrow.
    void updateSortIndicator();
    void computeFooter();

    std::vector<std::unique_ptr<GridColumn>> m_columns;
    GridTableView* m_view;
    GridHeaderView* m_header;
    GridFooterBar* m_footer;
    QScrollBar* m_hscroll;
    GridModel* m_model;
    QPointer<RecordSet> m_records;
    QList<QMetaObject::Connection> m_recordConnections;
    QPointer<DataSource> m_dataSource;
    QColor m_fontColor = Qt::black;
    std::optional<QFont> m_titleFont;
    QColor m_titleFontColor;
    QPointer<QMenu> m_indicatorMenu;
    QColor m_evenRowColor = QColor(208, 208, 205);
    QColor m_oddRowColor = Qt::white;
    int m_rowHeight = 4;
    int m_rowLines = 1;
    bool m_keepSelection = false;
    bool m_editing = false;
    bool m_dropDownSign = false;
    CellParamsHook m_cellHook;
    int m_updateDepth = 0;
    bool m_relayoutPending = false;
    bool m_syncing = false;
    bool m_applyingGeometry = false;
    bool m_footerDirty = true;
    bool m_footerScheduled = false;
    std::vector<QVariant> m_footerValues;
};
