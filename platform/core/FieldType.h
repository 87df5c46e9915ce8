#pragma once

#include <QString>

enum class FieldType
{
    Unknown,
    SmallInt,
    Integer,
    LargeInt,
    Float,
    Bcd,
    Date,
    Time,
    DateTime,
    String,
    Blob,
    Boolean
};

// Numbers: shown right-aligned and edited as numbers.
inline bool isNumeric(FieldType type)
{
    switch (type) {
    case FieldType::SmallInt:
    case FieldType::Integer:
    case FieldType::LargeInt:
    case FieldType::Float:
    case FieldType::Bcd:
        return true;
    default:
        return false;
    }
}

// A column of a result set as the database describes it.
struct FieldInfo
{
    QString name;     // alias as the select names it
    QString relation; // table the column comes from, empty for expressions
    FieldType type = FieldType::Unknown;
    int size = 0; // characters of a text column
    int scale = 0;
};
