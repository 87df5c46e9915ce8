#pragma once

#include <QString>

// Fields of the properties editor's table: one row for each column of the edited grid.
namespace ColumnParams {

inline const QString Number = QStringLiteral("NUM_COLUMN");
inline const QString FieldName = QStringLiteral("NAME_FIELD");
inline const QString Caption = QStringLiteral("CAPTION_COLUMN");
inline const QString Width = QStringLiteral("WIDTH_COLUMN");
inline const QString Visible = QStringLiteral("VISIBLE_COLUMN");
inline const QString ReadOnly = QStringLiteral("IS_READ_ONLY");
inline const QString FontColor = QStringLiteral("COLOR_FONT");
inline const QString FontName = QStringLiteral("NAME_FONT");
inline const QString FontSize = QStringLiteral("SIZE_FONT");
inline const QString Bold = QStringLiteral("FONT_IS_BOLD");
inline const QString Italic = QStringLiteral("FONT_IS_ITALIC");
inline const QString ButtonCount = QStringLiteral("COUNT_EDIT_BUTTONS");
// "," then each action name followed by ",".
inline const QString Buttons = QStringLiteral("ADDITIONAL_BUTTONS");
inline const QString Checkboxes = QStringLiteral("CHECK_BOXES");
inline const QString Sum = QStringLiteral("SUM_BY_COLUMN");
inline const QString Format = QStringLiteral("DISPLAY_FORMAT");
// Calculated, without text: its cell shows the row's font colour.
inline const QString FontColorSample = QStringLiteral("ColorFont");

} // namespace ColumnParams
