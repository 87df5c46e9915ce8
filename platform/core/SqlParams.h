#pragma once

#include <QString>
#include <QStringList>

// SQL text with named parameters (":NAME") turned into positional ones ("?").
// One name may occur several times; each occurrence is one position.
struct ParsedSql
{
    QString sql;       // with '?' in place of every parameter
    QStringList names; // upper-cased parameter name of each position, in order

    static ParsedSql parse(const QString& text);
};
