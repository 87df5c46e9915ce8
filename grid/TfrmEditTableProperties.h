#pragma once

#include "grid/TfrmListActions.h"
#include "platform/widgets/DataGrid.h"

#include <QDialog>
#include <QPointer>
#include <QStringList>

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

// The table properties editor and the home of the grid layout operations: writing a grid's
// layout document, reading one into a grid, setting a grid up with its context menu, and the
// modal dialog that edits a document's general properties and columns.
class TfrmEditTableProperties : public QDialog
{
    Q_OBJECT
  public:
    explicit TfrmEditTableProperties(QWidget* parent = nullptr);

    // Layout document operations.
    void GridToLayout(DataGrid* grid, QStringList* lines);
    void LayoutFromEditor(QStringList& lines);
    void ApplyLayout(const QStringList& lines);
    static QString ChildText(const XmlElement* element, const QString& tag,
                             const QString& fallback);

    // Grid set-up and the handlers it installs.
    void SetupGrid(QMenu* menu, const QStringList* lines, DataGrid* grid);
    void GridIndicatorTitleMouseDown(DataGrid* grid, Qt::MouseButton button, const QPoint& pos);
    void GridTitleBtnClick(DataGrid* grid, int index, GridColumn* column);
    void ColumnItemClick(QAction* item);
    void TableSetupClick(QAction* item);
    void AutoFitClick(QAction* item);
    void DoubleHeightClick(QAction* item);
    // The grid whose indicator menu holds item: the last such grid of the menu's form.
    static DataGrid* gridOfItem(const QAction* item);
    // Whether a column with this title answers to a menu entry with this caption.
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
    void onIndicatorTitleMouseDown(Qt::MouseButton button, const QPoint& pos);
    void onTitleBtnClick(int index, GridColumn* column);
    void showError(const QString& message);

    QPointer<TfrmListActions> m_listActions;
};
