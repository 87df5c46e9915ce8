#include "data/PayRegisterQuery.h"

#include "data/Statements.h"

#include <QStringList>

namespace {

// Rouble sums are rounded to kopecks row by row, so a total is the sum of what the rows show.
const char* const kStudyRub = "cast(TP.STUDY_PAY*TP.KURS_BY_DAY as numeric(18,2))";
const char* const kLiveRub = "cast(TP.LIVE_PAY*TP.KURS_BY_DAY as numeric(18,2))";
// A missing part counts as nothing; a missing rate leaves the rouble total empty.
const char* const kSumPay = "coalesce(TP.STUDY_PAY,0)+coalesce(TP.LIVE_PAY,0)";
const char* const kSumRub = "cast(coalesce(TP.STUDY_PAY,0)*TP.KURS_BY_DAY as numeric(18,2))+"
                            "cast(coalesce(TP.LIVE_PAY,0)*TP.KURS_BY_DAY as numeric(18,2))";

bool filtersStudents(const PayRegisterFilter& f)
{
    return f.faculty != PayRegisterFilter::AllFaculties ||
           f.country != PayRegisterFilter::AllCountries ||
           f.course != std::optional<int>(PayRegisterFilter::AllCourses) || !f.name.isEmpty();
}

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

} // namespace

PayRegisterFilter PayRegisterFilter::monthOf(const QDate& day)
{
    PayRegisterFilter f;
    f.dateFrom = QDate(day.year(), day.month(), 1);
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

QString PayRegisterQuery::totalsSql(const PayRegisterFilter& filter)
{
    return QStringLiteral("SELECT\n") + sums() + QStringLiteral("FROM TBL_PAYS TP\n") +
           joins(filtersStudents(filter), false, false, false) + whereClause(filter);
}

QString PayRegisterQuery::groupsSql(const PayRegisterFilter& filter, PayRegisterGrouping grouping)
{
    QString key, name, order;
    bool faculties = false, countries = false, sources = false;
    switch (grouping) {
    case PayRegisterGrouping::None:
    case PayRegisterGrouping::Month:
        key = QStringLiteral("extract(year from TP.DATA_PAY)*100+extract(month from TP.DATA_PAY)");
        name = QStringLiteral("cast(null as varchar(1))");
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
    p.insert(QStringLiteral("FACULTY_ID"), f.faculty);
    p.insert(QStringLiteral("COUNTRY_ID"), f.country);
    p.insert(QStringLiteral("ID_COURSE"), f.course.value_or(PayRegisterFilter::AllCourses));
    p.insert(QStringLiteral("PAY_FROM_ID"), f.source);
    p.insert(QStringLiteral("FIND_NAME"), f.name);
    return p;
}

const QStringList& PayRegisterQuery::moneyFields()
{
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
    return name.toString();
}
