#pragma once

#include "grid/TfrmListActions.h"
#include "platform/widgets/DataGrid.h"

#include <QDialog>
#include <QPointer>
#include <QStringList>

struct GridLayoutDescription;
class MemTable;
class XmlElement;
class ColorBox;
class FontSizeSpinBox;
class QAction;
class QCheckBox;
class QColorDialog;
class QComboBox;
class QMenu;
class QPushButton;

// The table properties editor: a modal dialog that edits a grid layout document's general
// properties and columns. The layout operations themselves belong to GridLayout and
// GridContextMenu; the ones named here hand over to them.
class TfrmEditTableProperties : public QDialog
{
    Q_OBJECT
  public:
    explicit TfrmEditTableProperties(QWidget* parent = nullptr);

    // Shows the grid's layout for editing; on OK gives the edited document in lines.
    // actionOwner is the window whose actions the additional buttons offer.
    bool editGridLayout(DataGrid& grid, QObject* actionOwner, QStringList& lines);
    // The layout as the editor holds it.
    GridLayoutDescription editedLayout() const;
    void LayoutFromEditor(QStringList& lines);

    // Layout operations on TargetGrid (grid, when given, becomes it).
    void GridToLayout(DataGrid* grid, QStringList* lines);
    void ApplyLayout(const QStringList& lines);
    void SetupGrid(QMenu* menu, const QStringList* lines, DataGrid* grid);
    static QString ChildText(const XmlElement* element, const QString& tag,
                             const QString& fallback);

    // The grid menu's handlers; table setup opens this editor.
    void GridIndicatorTitleMouseDown(DataGrid* grid, Qt::MouseButton button, const QPoint& pos);
    void GridTitleBtnClick(DataGrid* grid, int index, GridColumn* column);
    void ColumnItemClick(QAction* item);
    void TableSetupClick(QAction* item);
    void AutoFitClick(QAction* item);
    void DoubleHeightClick(QAction* item);
    static DataGrid* gridOfItem(const QAction* item);
    static bool columnMatches(const QString& title, const QString& caption);

    // The action list dialog used for additional buttons; found among the application's
    // windows by its name, or made here, when none was given.
    void setListActions(TfrmListActions* form);
    TfrmListActions* listActions();

    // Dialog handlers.
    void FormShow();
    void edtFontNameChange();
    void edtFontSizeChange();
    void boxFontColorMouseUp(Qt::MouseButton button);
    void boxRowColorMouseUp(ColorBox* box, Qt::MouseButton button);
    void DBGridEh1TitleBtnClick(int index, GridColumn* column);
    void DBGridEh1Columns12EditButtons0Click();
    void btnApplyClick();
    // The general font size as the editor reads it: its text, 7 when that is not a number.
    int fontSizeValue() const;
    // The editor grid's column showing the table's field.
    GridColumn* editorColumn(const QString& field) const;

    QPointer<DataGrid> TargetGrid;
    QStringList LayoutText;
    QString PrevFontName;
    int PrevFontSize = 10;
    int PrevFontColor = 0;

    QCheckBox* cbDoubleHeight;
    FontSizeSpinBox* edtFontSize;
    QComboBox* edtFontName;
    ColorBox* boxFontColor;
    ColorBox* boxEvenRowColor;
    ColorBox* boxOddRowColor;
    QColorDialog* dlgColor;
    MemTable* TblMemColumnsParams;
    DataGrid* DBGridEh1;
    QPushButton* btnApply;
    QPushButton* btnCancel;

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    void buildTable();
    void buildGrid();
    void buildLayout();
    // Gives every row whose field equals from the value to, then restores the current row.
    QString realign(const QString& field, const QVariant& from, const QVariant& to);
    bool pickColor(ColorBox* box);
    void showError(const QString& message);

    QPointer<TfrmListActions> m_listActions;
};
