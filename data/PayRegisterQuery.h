#pragma once

#include "data/PayRegisterFilter.h"

#include <QString>
#include <QVariantHash>

// The statements of the payments register for one filter. Only the conditions that restrict
// something are written, so the engine can walk the payment date index for the period and
// stop after the first screen of the newest payments.
namespace PayRegisterQuery {

// The payments, newest first: key, student, date, names, faculty, course, the sums in dollars,
// the rate, the sums in roubles (each rounded to kopecks, as shown) and the source.
QString listSql(const PayRegisterFilter& filter);
// Where the sums are read from: the payments themselves, or the sums the database keeps
// (whole months from those, the days of a month cut by the period from the payments).
enum class SumsSource
{
    Payments,
    Summary,
};
// The summary when the database keeps it (summaryKept) and the filter allows: a part of the
// surname needs the payments.
SumsSource sumsSource(const PayRegisterFilter& filter, bool summaryKept);

// One row: PAY_COUNT and the sum of every money column of the list over the whole filter.
QString totalsSql(const PayRegisterFilter& filter, SumsSource source = SumsSource::Payments);
// One row per group: GROUP_KEY, GROUP_NAME, PAY_COUNT and the money sums; months newest first,
// the others by name.
QString groupsSql(const PayRegisterFilter& filter, PayRegisterGrouping grouping,
                  SumsSource source = SumsSource::Payments);
// The parameter values the statements above take for filter.
QVariantHash params(const PayRegisterFilter& filter);

// The money columns of the list, in order, as the totals and groups name them too.
const QStringList& moneyFields();
// A group's name as the register shows it: the month in words, or the empty name's
// placeholder ("<Без факультета>" and the like).
QString groupLabel(PayRegisterGrouping grouping, const QVariant& key, const QVariant& name);

} // namespace PayRegisterQuery
