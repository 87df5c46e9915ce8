/*
 * Builds the SQL text and bound values for the payments register: a listing of payments, overall
 * totals and per-group sums. Totals and groups read either the payments table or the monthly
 * summary TBL_PAY_SUMS. In the summary case, summaryPeriod splits the filter's period into whole
 * months, read from the summary, and edge days, read from the payments, and summaryRows unites
 * both in the same columns. params must be built from the same filter as the SQL so the named
 * values, including the numbered day ranges, match the text.
 */
#include "data/PayRegisterQuery.h"

#include "data/Statements.h"

#include <QList>
#include <QStringList>
#include <optional>
#include <utility>

namespace {

// Rouble sums are rounded to kopecks row by row, so a total is the sum of what the rows show.
const char* const kStudyRub = "cast(TP.STUDY_PAY*TP.KURS_BY_DAY as numeric(18,2))";
const char* const kLiveRub = "cast(TP.LIVE_PAY*TP.KURS_BY_DAY as numeric(18,2))";
// A missing part counts as nothing; a missing rate leaves the rouble total empty.
const char* const kSumPay = "coalesce(TP.STUDY_PAY,0)+coalesce(TP.LIVE_PAY,0)";
// Each part is cast on its own, so a row's SUM_PAY_RUB equals its shown STUDY_PAY_RUB plus
// LIVE_PAY_RUB; a null KURS_BY_DAY makes the whole expression null.
const char* const kSumRub = "cast(coalesce(TP.STUDY_PAY,0)*TP.KURS_BY_DAY as numeric(18,2))+"
                            "cast(coalesce(TP.LIVE_PAY,0)*TP.KURS_BY_DAY as numeric(18,2))";

// Decides whether the totals query needs the students join; course is compared with an engaged
// AllCourses, so an empty course (students without a year) counts as a condition.
bool filtersStudents(const PayRegisterFilter& f)
{
    return f.faculty != PayRegisterFilter::AllFaculties ||
           f.country != PayRegisterFilter::AllCountries ||
           f.course != std::optional<int>(PayRegisterFilter::AllCourses) || !f.name.isEmpty();
}

// The source is compared through coalesce, so a filter of 0 also matches payments whose
// PAY_FROM_ID is null.
QStringList paymentTerms(const PayRegisterFilter& f)
{
    QStringList terms;
    if (f.dateFrom.isValid())
        terms << QStringLiteral("TP.DATA_PAY >= :DATE_FROM");
    if (f.dateTo.isValid())
        terms << QStringLiteral("TP.DATA_PAY <= :DATE_TO");
    if (f.source != PayRegisterFilter::AllSources)
        terms << QStringLiteral("coalesce(TP.PAY_FROM_ID, 0) = :PAY_FROM_ID");
    return terms;
}

// Written against the TS alias so summaryRows can rewrite the prefix to S.; an empty course adds
// an is-null test and binds nothing.
QStringList studentTerms(const PayRegisterFilter& f)
{
    QStringList terms;
    if (f.faculty != PayRegisterFilter::AllFaculties)
        terms << QStringLiteral("TS.FACULTY_ID = :FACULTY_ID");
    if (f.country != PayRegisterFilter::AllCountries)
        terms << QStringLiteral("TS.COUNTRY_ID = :COUNTRY_ID");
    if (!f.course.has_value())
        terms << QStringLiteral("TS.NUM_KURS is null");
    else if (*f.course != PayRegisterFilter::AllCourses)
        terms << QStringLiteral("TS.NUM_KURS = :ID_COURSE");
    if (!f.name.isEmpty())
        // The student search's own condition: "е" and "ё" match each other here too.
        terms << QString::fromUtf8(Statements::kByNameCondition);
    return terms;
}

// No terms give an empty string, so no WHERE is emitted; otherwise the terms are joined with
// "and", each on its own line.
QString where(const QStringList& terms)
{
    return terms.isEmpty() ? QString()
                           : QStringLiteral("WHERE ") + terms.join(QStringLiteral("\n  and "));
}

QString whereClause(const PayRegisterFilter& f)
{
    return where(paymentTerms(f) + studentTerms(f));
}

// Outer joins keep the payments the first stream, so the engine reads them in the order of the
// date index and joins each to its student by key.
QString joins(bool students, bool faculties, bool countries, bool sources)
{
    // TF and TC join through TS, so callers asking for faculties or countries also ask for
    // students.
    QString s;
    if (students)
        s += QStringLiteral("LEFT OUTER JOIN TBL_STUDENTS TS ON TS.ID=TP.STUDENT_ID\n");
    if (faculties)
        s += QStringLiteral("LEFT OUTER JOIN TBL_FACULTIES TF ON TF.ID=TS.FACULTY_ID\n");
    if (countries)
        s += QStringLiteral("LEFT OUTER JOIN TBL_COUNTRIES TC ON TC.ID=TS.COUNTRY_ID\n");
    if (sources)
        s += QStringLiteral("LEFT OUTER JOIN TBL_PAYS_FROM PF ON PF.ID=TP.PAY_FROM_ID\n");
    return s;
}

// count(*) counts every payment, while each sum is null when every value in it is null.
QString sums()
{
    return QStringLiteral("    count(*) as PAY_COUNT,\n"
                          "    sum(TP.STUDY_PAY) as STUDY_PAY,\n"
                          "    sum(TP.LIVE_PAY) as LIVE_PAY,\n"
                          "    sum(%1) as SUM_PAY,\n"
                          "    sum(%2) as STUDY_PAY_RUB,\n"
                          "    sum(%3) as LIVE_PAY_RUB,\n"
                          "    sum(%4) as SUM_PAY_RUB\n")
        .arg(QLatin1String(kSumPay), QLatin1String(kStudyRub), QLatin1String(kLiveRub),
             QLatin1String(kSumRub));
}

// The period split for the summary: whole months (an open end leaves that side open) and the
// days at the edges that only cover part of a month, read from the payments.
struct SummaryPeriod
{
    // months is false when the period holds no whole month; monthFrom and monthTo are monthKey
    // values, and days holds up to two edge ranges.
    bool months = true;
    std::optional<int> monthFrom, monthTo;
    QList<std::pair<QDate, QDate>> days;
};

// 2025-03 gives 202503, so numeric order of keys follows calendar order.
int monthKey(const QDate& d)
{
    return d.year() * 100 + d.month();
}

// Example: 2025-01-15 to 2025-03-10 gives first 2025-02-01 and last 2025-02-28, months 202502 to
// 202502, and day ranges 01-15..01-31 and 03-01..03-10.
SummaryPeriod summaryPeriod(const PayRegisterFilter& f)
{
    SummaryPeriod p;
    QDate first, last; // of the whole months
    if (f.dateFrom.isValid())
        first = f.dateFrom.day() == 1
                    ? f.dateFrom
                    : QDate(f.dateFrom.year(), f.dateFrom.month(), 1).addMonths(1);
    if (f.dateTo.isValid())
        last = f.dateTo.day() == f.dateTo.daysInMonth()
                   ? f.dateTo
                   : QDate(f.dateTo.year(), f.dateTo.month(), 1).addDays(-1);
    // For 2025-01-15 to 2025-02-10, first 2025-02-01 falls after last 2025-01-31: no whole month
    // fits, so the whole period is read as days.
    if (first.isValid() && last.isValid() && first > last) {
        p.months = false;
        p.days.append({f.dateFrom, f.dateTo});
        return p;
    }
    // An open end leaves that month bound unset and adds no edge range on that side.
    if (first.isValid()) {
        p.monthFrom = monthKey(first);
        if (first != f.dateFrom)
            p.days.append({f.dateFrom, first.addDays(-1)});
    }
    if (last.isValid()) {
        p.monthTo = monthKey(last);
        if (last != f.dateTo)
            p.days.append({last.addDays(1), f.dateTo});
    }
    return p;
}

// The days branch of summaryRows selects its values positionally in this order, and the derived
// table R names them by this list, so the two must stay aligned.
const char* const kSummaryColumns[] = {
    "MONTH_KEY",  "FACULTY_ID",      "COUNTRY_ID",     "PAY_FROM_ID",   "PAY_COUNT", "STUDY_COUNT",
    "LIVE_COUNT", "STUDY_RUB_COUNT", "LIVE_RUB_COUNT", "SUM_RUB_COUNT", "STUDY_PAY", "LIVE_PAY",
    "SUM_PAY",    "STUDY_PAY_RUB",   "LIVE_PAY_RUB",   "SUM_PAY_RUB"};

// Gives the same form as monthKey, e.g. 2025-03-07 gives 202503; groupsSql finds this exact text
// to swap it for R.MONTH_KEY.
const char* const kMonthOfPay =
    "extract(year from TP.DATA_PAY)*100+extract(month from TP.DATA_PAY)";

// The summary's rows of the whole months and the payments of the edge days, in the same
// columns, each restricted by the filter.
QString summaryRows(const PayRegisterFilter& f)
{
    const SummaryPeriod period = summaryPeriod(f);
    QStringList branches;
    if (period.months) {
        QStringList cols, terms;
        for (const char* c : kSummaryColumns)
            cols << QStringLiteral("S.") + QLatin1String(c);
        // An open end adds no bound, so the summary branch covers every month on that side.
        if (period.monthFrom)
            terms << QStringLiteral("S.MONTH_KEY >= :MONTH_FROM");
        if (period.monthTo)
            terms << QStringLiteral("S.MONTH_KEY <= :MONTH_TO");
        if (f.source != PayRegisterFilter::AllSources)
            terms << QStringLiteral("coalesce(S.PAY_FROM_ID, 0) = :PAY_FROM_ID");
        // Student conditions are applied to the summary's own columns by renaming TS. to S.
        for (const QString& t : studentTerms(f))
            terms << QString(t).replace(QStringLiteral("TS."), QStringLiteral("S."));
        branches << QStringLiteral("  SELECT ") + cols.join(QStringLiteral(", ")) +
                        QStringLiteral("\n  FROM TBL_PAY_SUMS S\n  ") + where(terms);
    }
    if (!period.days.isEmpty()) {
        QStringList ranges;
        // Ranges are numbered from 1 in the order of period.days, the same numbering params uses
        // for DAYS1 and DAYS2.
        for (int i = 0; i < period.days.size(); ++i)
            ranges << QStringLiteral("TP.DATA_PAY BETWEEN :DAYS%1_FROM AND :DAYS%1_TO").arg(i + 1);
        QStringList terms{QLatin1Char('(') + ranges.join(QStringLiteral(" or ")) +
                          QLatin1Char(')')};
        if (f.source != PayRegisterFilter::AllSources)
            terms << QStringLiteral("coalesce(TP.PAY_FROM_ID, 0) = :PAY_FROM_ID");
        terms << studentTerms(f);
        // Each payment contributes a count of 1 and per-column 0/1 presence flags, with its money
        // coalesced to 0, so summarySums can still tell a null total from a zero one;
        // SUM_RUB_COUNT follows KURS_BY_DAY, since only a missing rate makes kSumRub null.
        branches << QStringLiteral("  SELECT %1, TS.FACULTY_ID, TS.COUNTRY_ID, TP.PAY_FROM_ID, 1,\n"
                                   "    iif(TP.STUDY_PAY is null, 0, 1), "
                                   "iif(TP.LIVE_PAY is null, 0, 1),\n"
                                   "    iif(%2 is null, 0, 1), iif(%3 is null, 0, 1), "
                                   "iif(TP.KURS_BY_DAY is null, 0, 1),\n"
                                   "    coalesce(TP.STUDY_PAY, 0), coalesce(TP.LIVE_PAY, 0), %4,\n"
                                   "    coalesce(%2, 0), coalesce(%3, 0), coalesce(%5, 0)\n"
                                   "  FROM TBL_PAYS TP\n  ")
                            .arg(QLatin1String(kMonthOfPay), QLatin1String(kStudyRub),
                                 QLatin1String(kLiveRub), QLatin1String(kSumPay),
                                 QLatin1String(kSumRub)) +
                        joins(true, false, false, false) + QStringLiteral("  ") + where(terms);
    }
    QStringList cols;
    for (const char* c : kSummaryColumns)
        cols << QLatin1String(c);
    // Both branches are read as the derived table R with the column names of kSummaryColumns.
    return QStringLiteral("(\n") + branches.join(QStringLiteral("\n  UNION ALL\n")) +
           QStringLiteral("\n) R (") + cols.join(QStringLiteral(", ")) + QStringLiteral(")\n");
}

// The payments' sums from the summary's counts: a column no payment fills sums to nothing.
QString summarySums()
{
    // Each sum is kept only when some row counted a value, giving null where the payments' own sum
    // would be null; PAY_COUNT is coalesced because a sum over no rows is null.
    return QStringLiteral("    coalesce(sum(R.PAY_COUNT), 0) as PAY_COUNT,\n"
                          "    iif(sum(R.STUDY_COUNT) > 0, sum(R.STUDY_PAY), null) as STUDY_PAY,\n"
                          "    iif(sum(R.LIVE_COUNT) > 0, sum(R.LIVE_PAY), null) as LIVE_PAY,\n"
                          "    iif(sum(R.PAY_COUNT) > 0, sum(R.SUM_PAY), null) as SUM_PAY,\n"
                          "    iif(sum(R.STUDY_RUB_COUNT) > 0, sum(R.STUDY_PAY_RUB), null) "
                          "as STUDY_PAY_RUB,\n"
                          "    iif(sum(R.LIVE_RUB_COUNT) > 0, sum(R.LIVE_PAY_RUB), null) "
                          "as LIVE_PAY_RUB,\n"
                          "    iif(sum(R.SUM_RUB_COUNT) > 0, sum(R.SUM_PAY_RUB), null) "
                          "as SUM_PAY_RUB\n");
}

} // namespace

PayRegisterQuery::SumsSource PayRegisterQuery::sumsSource(const PayRegisterFilter& filter,
                                                          bool summaryKept)
{
    // Any surname in the filter sends the sums to the payments table.
    return summaryKept && filter.name.isEmpty() ? SumsSource::Summary : SumsSource::Payments;
}

PayRegisterFilter PayRegisterFilter::monthOf(const QDate& day)
{
    PayRegisterFilter f;
    f.dateFrom = QDate(day.year(), day.month(), 1);
    // Example: 2024-02-17 gives 2024-02-01 to 2024-02-29; the other conditions keep their "all"
    // values.
    f.dateTo = f.dateFrom.addMonths(1).addDays(-1);
    return f;
}

QString PayRegisterQuery::listSql(const PayRegisterFilter& filter)
{
    return QStringLiteral("SELECT\n"
                          "    TP.ID,\n"
                          "    TP.STUDENT_ID,\n"
                          "    TP.DATA_PAY,\n"
                          "    TS.FAMILY_STUDENT,\n"
                          "    TS.NAME_STUDENT,\n"
                          "    TS.SEC_NAME_STUDENT,\n"
                          "    TF.NAME_FACULTY,\n"
                          "    TS.NUM_KURS,\n"
                          "    TP.STUDY_PAY,\n"
                          "    TP.LIVE_PAY,\n"
                          "    %1 as SUM_PAY,\n"
                          "    TP.KURS_BY_DAY,\n"
                          "    %2 as STUDY_PAY_RUB,\n"
                          "    %3 as LIVE_PAY_RUB,\n"
                          "    %4 as SUM_PAY_RUB,\n"
                          "    PF.NAME_PAY_FROM\n"
                          "FROM TBL_PAYS TP\n")
               .arg(QLatin1String(kSumPay), QLatin1String(kStudyRub), QLatin1String(kLiveRub),
                    QLatin1String(kSumRub)) +
           joins(true, true, false, true) + whereClause(filter) +
           QStringLiteral("\nORDER BY TP.DATA_PAY DESC, TP.ID DESC");
}

QString PayRegisterQuery::totalsSql(const PayRegisterFilter& filter, SumsSource source)
{
    if (source == SumsSource::Summary)
        return QStringLiteral("SELECT\n") + summarySums() + QStringLiteral("FROM ") +
               summaryRows(filter);
    // The students join is added only when a student condition needs it.
    return QStringLiteral("SELECT\n") + sums() + QStringLiteral("FROM TBL_PAYS TP\n") +
           joins(filtersStudents(filter), false, false, false) + whereClause(filter);
}

QString PayRegisterQuery::groupsSql(const PayRegisterFilter& filter, PayRegisterGrouping grouping,
                                    SumsSource source)
{
    const bool summary = source == SumsSource::Summary;
    QString key, name, order;
    bool faculties = false, countries = false, sources = false;
    switch (grouping) {
    // None groups like Month, by the month key.
    case PayRegisterGrouping::None:
    case PayRegisterGrouping::Month:
        key = QLatin1String(kMonthOfPay);
        name = QStringLiteral("cast(null as varchar(1))");
        // Month groups come newest first; the other groupings sort by name, then key.
        order = QStringLiteral("1 DESC");
        break;
    case PayRegisterGrouping::Faculty:
        key = QStringLiteral("TF.ID");
        name = QStringLiteral("TF.NAME_FACULTY");
        faculties = true;
        break;
    case PayRegisterGrouping::Source:
        key = QStringLiteral("PF.ID");
        name = QStringLiteral("PF.NAME_PAY_FROM");
        sources = true;
        break;
    case PayRegisterGrouping::Country:
        key = QStringLiteral("TC.ID");
        name = QStringLiteral("TC.NAME_COUNTRY");
        countries = true;
        break;
    }
    if (order.isEmpty())
        order = QStringLiteral("2, 1");
    if (summary) {
        // The summary's rows carry the keys the payments' joins would give.
        key.replace(QLatin1String(kMonthOfPay), QStringLiteral("R.MONTH_KEY"));
        QString s;
        if (faculties)
            s += QStringLiteral("LEFT OUTER JOIN TBL_FACULTIES TF ON TF.ID=R.FACULTY_ID\n");
        if (countries)
            s += QStringLiteral("LEFT OUTER JOIN TBL_COUNTRIES TC ON TC.ID=R.COUNTRY_ID\n");
        if (sources)
            s += QStringLiteral("LEFT OUTER JOIN TBL_PAYS_FROM PF ON PF.ID=R.PAY_FROM_ID\n");
        // Summed by the key column first: the names are then joined to a handful of rows
        // rather than to every row of the period.
        const QString keyColumn = faculties   ? QStringLiteral("FACULTY_ID")
                                  : countries ? QStringLiteral("COUNTRY_ID")
                                  : sources   ? QStringLiteral("PAY_FROM_ID")
                                              : QStringLiteral("MONTH_KEY");
        QStringList measures;
        for (const char* c : kSummaryColumns) {
            const QLatin1String column(c);
            // Every column but the keys is summed, giving twelve measures under their own names,
            // so summarySums can read them from the inner R as it does from summaryRows.
            if (!column.endsWith(QLatin1String("_ID")) && column != QLatin1String("MONTH_KEY"))
                measures << QStringLiteral("sum(R.%1) as %1").arg(column);
        }
        // The inner query is also named R, so the outer key, joins and summarySums read its
        // columns just as they would read summaryRows.
        const QString byKey = QStringLiteral("(SELECT R.%1, %2\nFROM ")
                                  .arg(keyColumn, measures.join(QStringLiteral(", "))) +
                              summaryRows(filter) + QStringLiteral("GROUP BY 1) R\n");
        // Deltas that cancel out leave a group without payments, which the payments never give.
        return QStringLiteral("SELECT\n    %1 as GROUP_KEY,\n    %2 as GROUP_NAME,\n")
                   .arg(key, name) +
               summarySums() + QStringLiteral("FROM ") + byKey + s +
               QStringLiteral("GROUP BY 1, 2\nHAVING sum(R.PAY_COUNT) > 0\nORDER BY ") + order;
    }
    // Students are joined for faculty or country groups as well, because those joins go through
    // TS.
    return QStringLiteral("SELECT\n    %1 as GROUP_KEY,\n    %2 as GROUP_NAME,\n").arg(key, name) +
           sums() + QStringLiteral("FROM TBL_PAYS TP\n") +
           joins(filtersStudents(filter) || faculties || countries, faculties, countries, sources) +
           whereClause(filter) + QStringLiteral("\nGROUP BY 1, 2\nORDER BY ") + order;
}

QVariantHash PayRegisterQuery::params(const PayRegisterFilter& f)
{
    QVariantHash p;
    if (f.dateFrom.isValid())
        p.insert(QStringLiteral("DATE_FROM"), f.dateFrom);
    if (f.dateTo.isValid())
        p.insert(QStringLiteral("DATE_TO"), f.dateTo);
    // These names are inserted whatever the filter; a condition that is absent simply leaves its
    // value unused.
    p.insert(QStringLiteral("FACULTY_ID"), f.faculty);
    p.insert(QStringLiteral("COUNTRY_ID"), f.country);
    // An empty course binds AllCourses, since its condition is an is-null test that takes no
    // value.
    p.insert(QStringLiteral("ID_COURSE"), f.course.value_or(PayRegisterFilter::AllCourses));
    p.insert(QStringLiteral("PAY_FROM_ID"), f.source);
    p.insert(QStringLiteral("FIND_NAME"), f.name);
    // Derived from summaryPeriod exactly as summaryRows is, so MONTH_FROM, MONTH_TO and the DAYS
    // values match the text.
    const SummaryPeriod period = summaryPeriod(f);
    if (period.monthFrom)
        p.insert(QStringLiteral("MONTH_FROM"), *period.monthFrom);
    if (period.monthTo)
        p.insert(QStringLiteral("MONTH_TO"), *period.monthTo);
    for (int i = 0; i < period.days.size(); ++i) {
        p.insert(QStringLiteral("DAYS%1_FROM").arg(i + 1), period.days[i].first);
        p.insert(QStringLiteral("DAYS%1_TO").arg(i + 1), period.days[i].second);
    }
    return p;
}

const QStringList& PayRegisterQuery::moneyFields()
{
    // The money columns shared by listSql, totalsSql and groupsSql.
    static const QStringList fields{QStringLiteral("STUDY_PAY"),    QStringLiteral("LIVE_PAY"),
                                    QStringLiteral("SUM_PAY"),      QStringLiteral("STUDY_PAY_RUB"),
                                    QStringLiteral("LIVE_PAY_RUB"), QStringLiteral("SUM_PAY_RUB")};
    return fields;
}

QString PayRegisterQuery::groupLabel(PayRegisterGrouping grouping, const QVariant& key,
                                     const QVariant& name)
{
    switch (grouping) {
    case PayRegisterGrouping::None:
    case PayRegisterGrouping::Month: {
        if (key.isNull())
            return QStringLiteral("<Без даты>");
        static const char* const months[] = {"Январь",   "Февраль", "Март",   "Апрель",
                                             "Май",      "Июнь",    "Июль",   "Август",
                                             "Сентябрь", "Октябрь", "Ноябрь", "Декабрь"};
        const int k = key.toInt();
        // Key 202503 gives month 3 and year 2025, shown as "Март 2025"; a key whose last two
        // digits are no month is shown as the number.
        const int month = k % 100;
        if (month < 1 || month > 12)
            return QString::number(k);
        return QStringLiteral("%1 %2").arg(QString::fromUtf8(months[month - 1])).arg(k / 100);
    }
    case PayRegisterGrouping::Faculty:
        return name.isNull() ? QStringLiteral("<Без факультета>") : name.toString();
    case PayRegisterGrouping::Source:
        return name.isNull() ? QStringLiteral("<без источника>") : name.toString();
    case PayRegisterGrouping::Country:
        return name.isNull() ? QStringLiteral("<Без страны>") : name.toString();
    }
    // Reached only for a grouping value outside the enum's cases.
    return name.toString();
}
