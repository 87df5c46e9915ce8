/*
 * Works out a contract's tuition balance and renders money as text. `due` counts the contract
 * years begun through `yearsBegun`, multiplies them by the yearly sum and caps the product at the
 * full sum. `balance` pairs that figure with the paid total. `cents`, `amount` and `money` convert
 * between database numbers, integer cents and display text, and `describe` joins them into one
 * line.
 */
#include "data/ContractBalance.h"

#include <QVariant>

#include <cmath>

namespace ContractBalance {

namespace {

// Years begun by on for a contract starting at from, with no end.
int yearsBegunBy(const QDate& from, const QDate& on)
{
    if (on < from)
        return 0;
    int k = on.year() - from.year();
    // From 2024-09-01 on 2026-03-15, k starts at 2, but 2026-09-01 is after on, so k drops to 1
    // and two years have begun; on an anniversary itself that year already counts.
    if (from.addYears(k) > on)
        --k;
    return k + 1;
}

} // namespace

int yearsBegun(const QDate& from, const QDate& to, const QDate& on)
{
    if (!from.isValid() || !on.isValid())
        return 0;
    const int byDate = yearsBegunBy(from, on);
    // An end date caps the count at the years begun by the end: from 2024-09-01 to 2025-06-30
    // gives 1 however late on is.
    return to.isValid() ? std::min(byDate, yearsBegunBy(from, to)) : byDate;
}

std::optional<qint64> due(const ContractTerms& terms, const QDate& on)
{
    // No start or no yearly sum gives no figure, which balance reports as unknown; a yearly sum of
    // zero still yields 0.
    if (!terms.from.isValid() || !terms.perYearCents)
        return std::nullopt;
    qint64 sum = qint64(yearsBegun(terms.from, terms.to, on)) * *terms.perYearCents;
    // Example: 450 000 cents a year over three years begun is 1 350 000, cut to a full sum of 1
    // 200 000; a full sum of zero or below leaves 1 350 000.
    if (terms.fullCents && *terms.fullCents > 0 && sum > *terms.fullCents)
        sum = *terms.fullCents;
    return sum;
}

Balance balance(const ContractTerms& terms, const QDate& on, qint64 paidCents)
{
    Balance b;
    b.paidCents = paidCents;
    if (const auto d = due(terms, on)) {
        b.known = true;
        b.dueCents = *d;
    }
    return b;
}

std::optional<qint64> cents(const QVariant& value)
{
    if (value.isNull() || !value.isValid())
        return std::nullopt;
    // Rounded rather than truncated, so a value such as 75.5 held as a binary double still gives
    // 7550.
    return qint64(std::llround(value.toDouble() * 100.0));
}

QString amount(qint64 cents)
{
    const bool negative = cents < 0;
    // Negated as -(cents+1)+1 in unsigned arithmetic so the smallest qint64 does not overflow.
    const quint64 abs = negative ? quint64(-(cents + 1)) + 1 : quint64(cents);
    QString whole = QString::number(abs / 100);
    // Inserts a non-breaking space every three digits from the right: -1234567 cents gives whole
    // "12345", then "12 345", and the result "-12 345,67".
    for (int i = whole.size() - 3; i > 0; i -= 3)
        whole.insert(i, QChar(0x00A0));
    return QStringLiteral("%1%2,%3")
        .arg(negative ? QStringLiteral("-") : QString(), whole)
        .arg(int(abs % 100), 2, 10, QLatin1Char('0'));
}

QString money(qint64 cents)
{
    return amount(cents) + QStringLiteral(" $");
}

QString describe(const Balance& balance, const QDate& on)
{
    const QString date = on.toString(QStringLiteral("dd.MM.yyyy"));
    if (!balance.known)
        return QStringLiteral("Начислено — (нет начала срока договора или суммы за год) · "
                              "оплачено %1")
            .arg(money(balance.paidCents));
    // Due minus paid: a positive rest is owed, and a negative one is negated so an overpayment
    // shows as a positive figure.
    const qint64 rest = balance.balanceCents();
    QString state;
    if (rest > 0)
        state = QStringLiteral("долг %1").arg(money(rest));
    else if (rest < 0)
        state = QStringLiteral("переплата %1").arg(money(-rest));
    else
        state = QStringLiteral("долга нет");
    return QStringLiteral("Начислено %1 · оплачено %2 · %3 на %4")
        .arg(money(balance.dueCents), money(balance.paidCents), state, date);
}

QString ruleText()
{
    return QStringLiteral(
        "Начислено: сумма за год за каждый начавшийся год договора (годы считаются от даты "
        "«с», после даты «по» новые годы не начинаются), но не больше полной суммы договора; "
        "оплачено: сумма оплат за обучение; долг = начислено − оплачено.");
}

} // namespace ContractBalance
