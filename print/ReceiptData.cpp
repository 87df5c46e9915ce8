/*
 * Reads one payment with its student, faculty and payment source in a single parameterized query,
 * then turns the row into a ReceiptData, trimming the text and filling in defaults.
 */
#include "print/ReceiptData.h"

#include "platform/core/DbError.h"
#include "platform/core/SqlStatement.h"
#include "platform/core/Transaction.h"

#include <QStringList>

namespace {

// Sums come as whole cents so no binary fraction creeps into money; the rouble amounts are
// rounded to kopecks one by one, as the receipt lists them.
const char* const kSql = R"SQL(select
  TS.FAMILY_STUDENT,
  TS.NAME_STUDENT,
  TS.SEC_NAME_STUDENT,
  TS.FIO_DOGOVOR,
  TS.NUM_DOGOVOR,
  TS.DATA_DOGOVOR,
  TF.NAME_FACULTY,
  TS.NUM_KURS,
  TP.DATA_PAY,
  cast(coalesce(TP.STUDY_PAY, 0) * 100 as bigint) as STUDY_CENTS,
  cast(coalesce(TP.LIVE_PAY, 0) * 100 as bigint) as LIVE_CENTS,
  cast(TP.KURS_BY_DAY * 10000 as bigint) as RATE,
  cast(round(coalesce(TP.STUDY_PAY, 0) * TP.KURS_BY_DAY, 2) * 100 as bigint) as STUDY_KOPECKS,
  cast(round(coalesce(TP.LIVE_PAY, 0) * TP.KURS_BY_DAY, 2) * 100 as bigint) as LIVE_KOPECKS,
  PF.NAME_PAY_FROM
from TBL_PAYS TP
join TBL_STUDENTS TS on TS.ID = TP.STUDENT_ID
left join TBL_FACULTIES TF on TF.ID = TS.FACULTY_ID
left join TBL_PAYS_FROM PF on PF.ID = TP.PAY_FROM_ID
where TP.ID = :ID)SQL";

} // namespace

ReceiptData ReceiptData::read(Database* db, Transaction* tr, int payId)
{
    // The statement runs in the caller's transaction, which is started here if it is not running
    // yet.
    tr->startIfNeeded();
    SqlStatement st;
    st.setDatabase(db);
    st.setTransaction(tr);
    st.setSql(QString::fromUtf8(kSql));
    st.setParam(QStringLiteral("ID"), payId);
    st.execQuery();
    if (st.eof())
        throw DbError(QStringLiteral("Оплата %1 не найдена").arg(payId));
    ReceiptData d;
    d.payId = payId;
    QStringList names;
    // Columns follow the select list. 0–2 are the name parts, and empty parts are skipped so no
    // double blanks appear.
    for (int i = 0; i < 3; ++i) {
        const QString part = st.value(i).toString().trimmed();
        if (!part.isEmpty())
            names << part;
    }
    d.student = names.join(QLatin1Char(' '));
    d.payer = st.value(3).toString().trimmed();
    if (d.payer.isEmpty())
        d.payer = d.student;
    d.contract = st.value(4).toString().trimmed();
    d.contractDate = st.value(5).toDate();
    d.faculty = st.value(6).toString().trimmed();
    // A null or non-positive course is left unset.
    if (!st.value(7).isNull() && st.value(7).toInt() > 0)
        d.course = st.value(7).toInt();
    d.payDate = st.value(8).toDate();
    d.studyCents = st.value(9).toLongLong();
    d.liveCents = st.value(10).toLongLong();
    // With no rate the kopeck columns are null too, since multiplying by null gives null. They are
    // then not read, and the kopecks stay 0.
    if (!st.value(11).isNull()) {
        d.rate = st.value(11).toLongLong();
        d.studyKopecks = st.value(12).toLongLong();
        d.liveKopecks = st.value(13).toLongLong();
    }
    d.source = st.value(14).toString().trimmed();
    st.close();
    return d;
}
