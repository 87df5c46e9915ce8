#pragma once

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class DataGrid;
class QAction;

// A sum (or other total) shown in the footer row under a column.
struct GridFooter
{
    enum class ValueType
    {
        Sum
    };
    QString fieldName;
    ValueType valueType = ValueType::Sum;
};

// A small button drawn inside a column's cells. Bound to an action, its hint is the action's
// text and its glyph the action's icon; otherwise it runs onClick.
struct GridEditButton
{
    enum class Style
    {
        Ellipsis,
        Glyph
    };
    QPointer<QAction> action;
    QString hint;
    Style style = Style::Ellipsis;
    QIcon glyph;
    std::function<void()> onClick;
};

// One column of a DataGrid: which field it shows and how. The grid owns its columns; every
// setter makes the grid show the change.
class GridColumn
{
  public:
    explicit GridColumn(DataGrid* grid);

    DataGrid* grid() const { return m_grid; }
    // Position in the grid's column list.
    int index() const;

    QString fieldName() const { return m_fieldName; }
    void setFieldName(const QString& name);

    // The title as the grid shows it: the column's own caption, else the field name.
    // "|" separates title lines, the first above the second.
    QString titleCaption() const;
    bool hasOwnCaption() const { return m_caption.has_value(); }
    void setTitleCaption(const QString& caption);
    bool titleVertical() const { return m_titleVertical; }
    void setTitleVertical(bool on);
    bool titleButton() const { return m_titleButton; }
    void setTitleButton(bool on) { m_titleButton = on; }

    QString displayFormat() const { return m_displayFormat; }
    void setDisplayFormat(const QString& format);

    // Pixels; a column that was never given a width takes one from its field.
    int width() const;
    bool hasOwnWidth() const { return m_width >= 0; }
    void setWidth(int pixels);

    bool isVisible() const { return m_visible; }
    void setVisible(bool on);
    bool isReadOnly() const { return m_readOnly; }
    void setReadOnly(bool on);

    // The grid's font and colour unless the column has its own.
    QFont font() const;
    bool hasOwnFont() const { return m_font.has_value(); }
    void setFont(const QFont& font);
    QColor fontColor() const;
    void setFontColor(const QColor& color);

    // Alignment of the cell text; none given follows the field (numbers to the right).
    Qt::Alignment alignment() const { return m_alignment; }
    void setAlignment(Qt::Alignment a);

    bool checkboxes() const { return m_checkboxes; }
    void setCheckboxes(bool on);

    const QList<GridFooter>& footers() const { return m_footers; }
    void addFooter(const GridFooter& footer);
    void clearFooters();

    const QList<GridEditButton>& editButtons() const { return m_editButtons; }
    void addEditButton(const GridEditButton& button);
    void clearEditButtons();
    bool alwaysShowEditButton() const { return m_alwaysShowEditButton; }
    void setAlwaysShowEditButton(bool on);

    // Values offered in a drop-down when the cell is edited.
    const QStringList& pickList() const { return m_pickList; }
    void setPickList(const QStringList& items) { m_pickList = items; }

  private:
    void changed(bool geometry = false);

    DataGrid* m_grid;
    QString m_fieldName;
    std::optional<QString> m_caption;
    bool m_titleVertical = false;
    bool m_titleButton = false;
    QString m_displayFormat;
    int m_width = -1;
    bool m_visible = true;
    bool m_readOnly = false;
    std::optional<QFont> m_font;
    std::optional<QColor> m_fontColor;
    Qt::Alignment m_alignment;
    bool m_checkboxes = false;
    QList<GridFooter> m_footers;
    QList<GridEditButton> m_editButtons;
    bool m_alwaysShowEditButton = false;
    QStringList m_pickList;
};
