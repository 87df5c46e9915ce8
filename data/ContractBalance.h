#pragma once

#include <QDate>
#include <QString>
#include <QtGlobal>

#include <optional>

// The money side of a student's contract: what the contract asks for by a date, what was
// paid for tuition, and the difference. Money is held in cents.
struct ContractTerms
{
    QDate from;                         // DOGOVOR_FROM
    QDate to;                           // DOGOVOR_TO; invalid: open-ended
    std::optional<qint64> perYearCents; // SUM_BY_YEAR
    std::optional<qint64> fullCents;    // FULL_SUM_DOGOVOR; not a cap unless above zero
};

struct Balance
{
    // False when the contract has no start or no yearly sum: there is no balance to speak of.
    bool known = false;
    qint64 dueCents = 0;
    qint64 paidCents = 0;
    // Positive: a debt; negative: an overpayment.
    qint64 balanceCents() const { return dueCents - paidCents; }

    bool operator==(const Balance&) const = default;
};

namespace ContractBalance {

// Contract years begun by on: year k begins k years after from (29 February falls back to
// 28 February), and none begins after to.
int yearsBegun(const QDate& from, const QDate& to, const QDate& on);
// The tuition due by on: the yearly sum for each year begun, at most the full sum.
std::optional<qint64> due(const ContractTerms& terms, const QDate& on);
Balance balance(const ContractTerms& terms, const QDate& on, qint64 paidCents);

// A database money value (a number with two decimals) in cents, rounded; none for null.
std::optional<qint64> cents(const QVariant& value);
// "9 000,00": a non-breaking space between thousands, a comma before cents.
QString amount(qint64 cents);
// "9 000,00 $"-style figures: a non-breaking space between thousands, a comma before cents.
QString money(qint64 cents);
// The one line under a student's payments, e.g.
// "Начислено 9 000,00 $ · оплачено 7 500,00 $ · долг 1 500,00 $ на 13.12.2026".
QString describe(const Balance& balance, const QDate& on);
// The rule in one sentence, for tooltips and report notes.
QString ruleText();

} // namespace ContractBalance
