#include "data/BalanceQuery.h"

#include "platform/core/SqlStatement.h"
#include "platform/core/Transaction.h"

namespace {

const char* const kStudentSql = R"SQL(select
  TS.DOGOVOR_FROM,
  TS.DOGOVOR_TO,
  TS.SUM_BY_YEAR,
  TS.FULL_SUM_DOGOVOR,
  (select sum(TP.STUDY_PAY) from TBL_PAYS TP where TP.STUDENT_ID = TS.ID) as PAID
from TBL_STUDENTS TS
where TS.ID = :ID)SQL";

// Contract years begun by the date x for a contract starting on from: year k begins on
// DATEADD(YEAR, k, from), which like the program's own rule falls back from 29 February to
// 28 February.
QString yearsBegunBy(const QString& x, const QString& from)
{
    const QString k =
        QStringLiteral("(extract(year from %1) - extract(year from %2))").arg(x, from);
    return QStringLiteral("iif(%1 < %2, 0, %3 + iif(dateadd(year, %3, %2) > %1, 0, 1))")
        .arg(x, from, k);
}

// Both statements' students: the filter, one row per student, the faculty's name, the order.
QString studentsOfTheFilter(bool debtorsOnly)
{
    return QStringLiteral(R"SQL(    %1
    ((:FACULTY_ID=0) or (:FACULTY_ID=TS.FACULTY_ID)) and
    ((:COUNTRY_ID=0) or (:COUNTRY_ID=TS.COUNTRY_ID)) and
    ((:NO_COURSE=1 and TS.NUM_KURS is null) or
     (:NO_COURSE=0 and ((:ID_COURSE=-1) or (:ID_COURSE=TS.NUM_KURS))))
  group by
    TS.ID, TS.FAMILY_STUDENT, TS.NAME_STUDENT, TS.SEC_NAME_STUDENT, TS.FACULTY_ID, TS.NUM_KURS,
    TS.NUM_DOGOVOR
) A
left join TBL_FACULTIES TF on TF.ID = A.FACULTY_ID
%2)SQL")
        .arg(debtorsOnly
                 ? QStringLiteral("TS.DOGOVOR_FROM is not null and TS.SUM_BY_YEAR is not null and")
                 : QString(),
             debtorsOnly ? QStringLiteral("where A.DUE_CENTS > A.PAID_CENTS\n"
                                          "order by 10 desc, 2, 3, 4, 1")
                         : QStringLiteral("order by 1"));
}

// The statement over the payments themselves.
QString paymentsSql(bool debtorsOnly)
{
    const QString from = QStringLiteral("TS.DOGOVOR_FROM");
    const QString byDate = yearsBegunBy(QStringLiteral("Q.D"), from);
    // A null end gives a null count, and the date's count stands.
    const QString years = QStringLiteral("minvalue(%1, coalesce(%2, %1))")
                              .arg(byDate, yearsBegunBy(QStringLiteral("TS.DOGOVOR_TO"), from));
    const QString due = QStringLiteral("(%1) * TS.SUM_BY_YEAR").arg(years);
    // The engine works a derived table's expression out again wherever it is used; the
    // grouping keeps each student's due and paid sums, so the payments are read once per
    // student and the years counted once.
    return QStringLiteral(R"SQL(select
  A.ID,
  A.FAMILY_STUDENT,
  A.NAME_STUDENT,
  A.SEC_NAME_STUDENT,
  TF.NAME_FACULTY,
  A.NUM_KURS,
  A.NUM_DOGOVOR,
  A.DUE_CENTS,
  A.PAID_CENTS,
  A.DUE_CENTS - A.PAID_CENTS as DEBT_CENTS,
  (select max(TP.DATA_PAY + 0) from TBL_PAYS TP where TP.STUDENT_ID = A.ID) as LAST_PAY
from (
  select
    TS.ID, TS.FAMILY_STUDENT, TS.NAME_STUDENT, TS.SEC_NAME_STUDENT, TS.FACULTY_ID, TS.NUM_KURS,
    TS.NUM_DOGOVOR,
    max(iif(TS.DOGOVOR_FROM is null, null,
            cast(iif(TS.FULL_SUM_DOGOVOR > 0 and %1 > TS.FULL_SUM_DOGOVOR,
                     TS.FULL_SUM_DOGOVOR, %1) * 100 as bigint))) as DUE_CENTS,
    max(coalesce((select cast(sum(TP.STUDY_PAY) * 100 as bigint) from TBL_PAYS TP
                  where TP.STUDENT_ID = TS.ID), 0)) as PAID_CENTS
  from TBL_STUDENTS TS
  cross join (select cast(:ON_DATE as date) as D from RDB$DATABASE) Q
  where
%2)SQL")
        .arg(due, studentsOfTheFilter(debtorsOnly));
}

// The statement over the kept sums: one row of TBL_STUDENT_PAID per student after a fold,
// joined once, gives the paid sum and the last payment date; only a removed payment not yet
// folded sends the date to the payments. Only the due sum depends on the date.
QString keptSumsSql(bool debtorsOnly)
{
    const QString from = QStringLiteral("TS.DOGOVOR_FROM");
    // Each count written once: a null end counts no limit, the full sum caps when above 0.
    const QString years = QStringLiteral("minvalue(%1, coalesce(%2, 2147483647))")
                              .arg(yearsBegunBy(QStringLiteral("Q.D"), from),
                                   yearsBegunBy(QStringLiteral("TS.DOGOVOR_TO"), from));
    const QString due = QStringLiteral("minvalue((%1) * TS.SUM_BY_YEAR,\n"
                                       "      iif(TS.FULL_SUM_DOGOVOR > 0, TS.FULL_SUM_DOGOVOR, "
                                       "9999999999999.99))")
                            .arg(years);
    return QStringLiteral(R"SQL(select
  A.ID,
  A.FAMILY_STUDENT,
  A.NAME_STUDENT,
  A.SEC_NAME_STUDENT,
  TF.NAME_FACULTY,
  A.NUM_KURS,
  A.NUM_DOGOVOR,
  A.DUE_CENTS,
  A.PAID_CENTS,
  A.DUE_CENTS - A.PAID_CENTS as DEBT_CENTS,
  iif(A.RECHECK = 1,
      (select max(TP.DATA_PAY + 0) from TBL_PAYS TP where TP.STUDENT_ID = A.ID),
      A.LAST_PAY) as LAST_PAY
from (
  select
    TS.ID, TS.FAMILY_STUDENT, TS.NAME_STUDENT, TS.SEC_NAME_STUDENT, TS.FACULTY_ID, TS.NUM_KURS,
    TS.NUM_DOGOVOR,
    max(iif(TS.DOGOVOR_FROM is null, null, cast(%1 * 100 as bigint))) as DUE_CENTS,
    coalesce(cast(sum(P.STUDY_PAY) * 100 as bigint), 0) as PAID_CENTS,
    max(P.LAST_PAY) as LAST_PAY,
    max(P.RECHECK) as RECHECK
  from TBL_STUDENTS TS
  cross join (select cast(:ON_DATE as date) as D from RDB$DATABASE) Q
  left join TBL_STUDENT_PAID P on P.STUDENT_ID = TS.ID
  where
%2)SQL")
        .arg(due, studentsOfTheFilter(debtorsOnly));
}

} // namespace

BalanceQuery::BalanceQuery(Database* db, Transaction* tr, bool summaryKept)
    : m_db(db), m_tr(tr), m_summaryKept(summaryKept)
{
}

QString BalanceQuery::balancesSql(bool debtorsOnly, bool summaryKept)
{
    return summaryKept ? keptSumsSql(debtorsOnly) : paymentsSql(debtorsOnly);
}

Balance BalanceQuery::student(int id, const QDate& on) const
{
    m_tr->startIfNeeded();
    SqlStatement st;
    st.setDatabase(m_db);
    st.setTransaction(m_tr);
    st.setSql(QString::fromUtf8(kStudentSql));
    st.setParam(QStringLiteral("ID"), id);
    st.execQuery();
    Balance b;
    if (!st.eof()) {
        ContractTerms terms;
        terms.from = st.value(0).toDate();
        terms.to = st.value(1).toDate();
        terms.perYearCents = ContractBalance::cents(st.value(2));
        terms.fullCents = ContractBalance::cents(st.value(3));
        b = ContractBalance::balance(terms, on, ContractBalance::cents(st.value(4)).value_or(0));
    }
    st.close();
    return b;
}

QList<StudentBalanceRow> BalanceQuery::debtors(const QDate& on, const StudentFilter& filter) const
{
    return read(true, on, filter);
}

QList<StudentBalanceRow> BalanceQuery::all(const QDate& on, const StudentFilter& filter) const
{
    return read(false, on, filter);
}

QList<StudentBalanceRow> BalanceQuery::read(bool debtorsOnly, const QDate& on,
                                            const StudentFilter& filter) const
{
    m_tr->startIfNeeded();
    SqlStatement st;
    st.setDatabase(m_db);
    st.setTransaction(m_tr);
    st.setSql(balancesSql(debtorsOnly, m_summaryKept));
    st.setParam(QStringLiteral("ON_DATE"), on);
    st.setParam(QStringLiteral("FACULTY_ID"), filter.faculty);
    st.setParam(QStringLiteral("COUNTRY_ID"), filter.country);
    st.setParam(QStringLiteral("NO_COURSE"), filter.course.has_value() ? 0 : 1);
    st.setParam(QStringLiteral("ID_COURSE"), filter.course.value_or(StudentFilter::AllCourses));
    st.execQuery();
    QList<StudentBalanceRow> rows;
    while (!st.eof()) {
        StudentBalanceRow r;
        r.id = st.value(0).toInt();
        r.family = st.value(1).toString();
        r.name = st.value(2).toString();
        r.secondName = st.value(3).toString();
        r.faculty = st.value(4).toString();
        r.course = st.value(5);
        r.contract = st.value(6).toString();
        r.balance.known = !st.value(7).isNull();
        r.balance.dueCents = st.value(7).toLongLong();
        r.balance.paidCents = st.value(8).toLongLong();
        r.lastPay = st.value(10).toDate();
        rows.append(r);
        st.next();
    }
    st.close();
    return rows;
}
