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

// A column of a result set as the database describes it.
struct FieldInfo
{
    QString name;     // alias as the select names it
    QString relation; // table the column comes from, empty for expressions
    FieldType type = FieldType::Unknown;
    int size = 0; // characters of a text column
    int scale = 0;
};
