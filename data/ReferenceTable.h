#pragma once

#include <QString>
#include <QStringList>

// What a reference list is made of: its table, its name column, the generator of its keys,
// the rows that use it, and the Russian words its messages are made of.
struct ReferenceTable
{
    QString table;
    QString nameColumn;
    QString generator;
    // Counts the rows that use the key :ID.
    QString usageSql;

    // "Факультет": the subject of the messages.
    QString noun;
    // "факультета": "Введите название факультета".
    QString genitive;
    // "факультет": "Удалить факультет «…»?".
    QString accusative;
    bool feminine = false;
    // Refusal of a delete; %1 is the count of using rows with its form of usedOne / usedFew /
    // usedMany ("12 студентов").
    QString usedText;
    QString usedOne;
    QString usedFew;
    QString usedMany;
    // The fixed rows the program's lists show besides the table's rows; no row may take
    // their texts.
    QStringList reservedNames;

    static const ReferenceTable& faculties();
    static const ReferenceTable& countries();
    static const ReferenceTable& paysFrom();

    // A word in the noun's gender: "удалён" or "удалена".
    QString gendered(const QString& masculine, const QString& feminineForm) const
    {
        return feminine ? feminineForm : masculine;
    }
};
