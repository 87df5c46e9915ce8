#pragma once

#include <QString>

class QWidget;

// A short note under an editor about input it did not take (a character the database cannot
// store, a number out of range): seen at once, and the clerk can type on without closing it.
namespace DbInputNotice {

void show(QWidget* editor, const QString& message);

} // namespace DbInputNotice
