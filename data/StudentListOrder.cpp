#include "data/StudentListOrder.h"

#include <QStringList>

namespace StudentListOrder {

SeekOrder order()
{
    return SeekOrder({{QStringLiteral("TS.NAME_STUDENT"), QStringLiteral("NAME_STUDENT")},
                      {QStringLiteral("TS.SEC_NAME_STUDENT"), QStringLiteral("SEC_NAME_STUDENT")},
                      {QStringLiteral("TS.BIRTH_DATE"), QStringLiteral("BIRTH_DATE")},
                      {QStringLiteral("TS.ID"), QStringLiteral("ID")}});
}

QHash<QString, QString> sortExpressions()
{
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

} // namespace StudentListOrder
