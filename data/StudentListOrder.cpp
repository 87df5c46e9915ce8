/*
 * Describes the student list's sort to the dataset: the seek order with its expressions and result
 * columns, the expression behind each clickable column, and the forced index plans for the two
 * orders that have their own indexes.
 */
#include "data/StudentListOrder.h"

#include <QStringList>

namespace StudentListOrder {

SeekOrder order()
{
    // Each pair is the expression the engine sorts by and the result column that carries it; TS.ID
    // last makes every row's position unique.
    return SeekOrder({{QStringLiteral("TS.NAME_STUDENT"), QStringLiteral("NAME_STUDENT")},
                      {QStringLiteral("TS.SEC_NAME_STUDENT"), QStringLiteral("SEC_NAME_STUDENT")},
                      {QStringLiteral("TS.BIRTH_DATE"), QStringLiteral("BIRTH_DATE")},
                      {QStringLiteral("TS.ID"), QStringLiteral("ID")}});
}

QHash<QString, QString> sortExpressions()
{
    // Built once. Every student column maps to itself on alias TS, e.g. NUM_KURS to TS.NUM_KURS,
    // while the joined names map to TF and TC.
    static const QStringList studentFields = {
        QStringLiteral("ID"),           QStringLiteral("FAMILY_STUDENT"),
        QStringLiteral("NAME_STUDENT"), QStringLiteral("SEC_NAME_STUDENT"),
        QStringLiteral("BIRTH_DATE"),   QStringLiteral("DATA_DOGOVOR"),
        QStringLiteral("NUM_DOGOVOR"),  QStringLiteral("FACULTY_ID"),
        QStringLiteral("NUM_KURS"),     QStringLiteral("ID_OLD"),
        QStringLiteral("LIVE_PAY"),     QStringLiteral("FIO_DOGOVOR"),
        QStringLiteral("COUNTRY_ID"),   QStringLiteral("PAY_BY_PERIOD"),
        QStringLiteral("DOGOVOR_FROM"), QStringLiteral("DOGOVOR_TO"),
        QStringLiteral("SUM_BY_YEAR"),  QStringLiteral("FULL_SUM_DOGOVOR"),
        QStringLiteral("PAY_BY_MONTH"), QStringLiteral("UUID")};
    QHash<QString, QString> out;
    for (const QString& f : studentFields)
        out.insert(f, QStringLiteral("TS.") + f);
    out.insert(QStringLiteral("NAME_FACULTY"), QStringLiteral("TF.NAME_FACULTY"));
    out.insert(QStringLiteral("NAME_COUNTRY"), QStringLiteral("TC.NAME_COUNTRY"));
    return out;
}

QHash<QString, std::pair<QString, QString>> walkPlans()
{
    // %1 names the students' index. Each pair holds the ascending plan first and the descending
    // one second, and both reach faculties and countries by their primary keys.
    const QString plan = QStringLiteral(
        "JOIN (JOIN (TS ORDER %1, TF INDEX (PK_TBL_FACULTIES)), TC INDEX (PK_TBL_COUNTRIES))");
    return {{QStringLiteral("TS.NAME_STUDENT"),
             {plan.arg(QStringLiteral("IDX_STUDENTS_LIST")),
              plan.arg(QStringLiteral("IDX_STUDENTS_LIST_DESC"))}},
            {QStringLiteral("TS.FAMILY_STUDENT"),
             {plan.arg(QStringLiteral("IDX_STUDENTS_SURNAME")),
              plan.arg(QStringLiteral("IDX_STUDENTS_SURNAME_DESC"))}}};
}

} // namespace StudentListOrder
