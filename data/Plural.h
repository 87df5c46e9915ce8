#pragma once

#include <QString>

// Russian plural forms of a noun after a number.
namespace Plural {

// one after 1, 21, 101; few after 2–4, 22–24; many after 0, 5–20, 25–30, 111–114.
QString form(qint64 n, const QString& one, const QString& few, const QString& many);
// The number and its form: "12 студентов".
QString count(qint64 n, const QString& one, const QString& few, const QString& many);

} // namespace Plural
