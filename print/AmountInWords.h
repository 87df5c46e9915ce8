#pragma once

#include <QString>
#include <QtGlobal>

// Sums written out in Russian words, as receipts and contracts spell them.
namespace AmountInWords {

enum class Gender
{
    Masculine,
    Feminine
};

// "двадцать одна" for 21 feminine, "ноль" for 0; the thousands are always feminine.
QString number(quint64 n, Gender gender = Gender::Masculine);
// The form of a noun that follows n: one after 1, 21, 101; few after 2–4; many otherwise.
QString plural(quint64 n, const QString& one, const QString& few, const QString& many);
// "одна тысяча пятьсот долларов США 00 центов"; a negative sum starts with "минус".
QString dollars(qint64 cents);
// "сто тридцать пять тысяч рублей 00 копеек".
QString roubles(qint64 kopecks);
// Figures with a blank between thousands and two decimals after a comma: "135 000,00".
QString figures(qint64 cents);

} // namespace AmountInWords
