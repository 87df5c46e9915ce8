#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// A grid's layout as its document holds it, apart from any live grid: what the writer turns
// into the document, whether it comes from a grid or from the properties editor.
struct GridLayoutDescription
{
    struct Column
    {
        bool visible = false;
        QString fieldName;
        QString caption;
        QString format;
        // Numbers the editor may leave unset; an unset one is written empty.
        std::optional<int> width;
        bool readOnly = false;
        std::optional<int> fontColor;
        QString fontName;
        std::optional<int> fontSize;
        bool bold = false;
        bool italic = false;
        bool checkboxes = false;
        bool sum = false;
        // Object names of the actions shown as the column's additional buttons.
        QStringList buttons;
    };

    // The grid's object name: the document's root element.
    QString gridName;
    bool doubleHeight = false;
    int fontSize = 0;
    QString fontName;
    int fontColor = 0;
    int evenRowColor = 0;
    int oddRowColor = 0;
    QList<Column> columns;
};
