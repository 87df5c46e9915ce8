#pragma once

class QWidget;

// Puts a drop-down window under its editor, or above it when the screen ends below.
namespace DbPopupPlacement {
void showBelow(QWidget* popup, QWidget* anchor);
}
