/*
 * Holds the element and attribute names that the layout writer, the reader and the properties
 * editor all use, plus two helpers for the document's text values. Flags are written as 1 or 0,
 * and numbers are read back with a fallback when the text does not convert. The writer and both
 * readers take their names from here, so changing a name changes the stored format. A document
 * stored under the old name would then read every such value as its default.
 */
#pragma once

#include <QString>

// Element and attribute names of the grid layout document.
namespace GridLayoutNames {

inline const QString DoubleHeight = QStringLiteral("ДвойнаяВысотаСтроки");
inline const QString ColumnCount = QStringLiteral("КоличествоКолонок");
inline const QString GridFontSize = QStringLiteral("РазмерШрифта");
inline const QString FontName = QStringLiteral("Шрифт");
inline const QString FontColor = QStringLiteral("Цвет_шрифта");
inline const QString EvenRowColor = QStringLiteral("Цвет_четных_строк");
inline const QString OddRowColor = QStringLiteral("Цвет_нечетных_строк");

// Column elements are named with this prefix and the zero-based column index, e.g. Column_0. The
// reader and the editor go by child position, not by this name.
inline const QString ColumnPrefix = QStringLiteral("Column_");
inline const QString Visible = QStringLiteral("Видимость_колонки");
inline const QString FieldName = QStringLiteral("Наименование_поля");
inline const QString Caption = QStringLiteral("Заголовок");
inline const QString Format = QStringLiteral("Формат");
inline const QString Width = QStringLiteral("Ширина");
inline const QString ReadOnly = QStringLiteral("Только_для_чтения");
inline const QString ColumnFontSize = QStringLiteral("Размер_шрифта");
inline const QString Bold = QStringLiteral("Жирный_шрифт");
inline const QString Italic = QStringLiteral("Курсив_шрифт");
inline const QString Checkboxes = QStringLiteral("Чекбоксы_в_колонке");
inline const QString Sum = QStringLiteral("Сумма_по_колонке");
inline const QString Buttons = QStringLiteral("Доп_Кнопки");

// The reader and the editor both fall back to this family when a document has no font name.
inline const QString DefaultFontName = QStringLiteral("Times New Roman");

inline QString flag(bool on)
{
    return on ? QStringLiteral("1") : QStringLiteral("0");
}

// Decimal text as a 32-bit integer, or the fallback.
inline int toInt(const QString& text, int fallback)
{
    // Empty text, text with letters and a value beyond the int range all fail to convert. For
    // example, toInt("abc", 40) gives 40.
    bool ok = false;
    const int n = text.toInt(&ok);
    return ok ? n : fallback;
}

} // namespace GridLayoutNames
