#pragma once

#include <QIcon>

// Small pictures of the editors' buttons, drawn rather than shipped.
namespace DbGlyphs {

QIcon calendar();
QIcon calculator();

} // namespace DbGlyphs
