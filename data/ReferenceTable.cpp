/*
 * Builds each of the three list descriptions once, as function-local statics on the first call,
 * and returns them by reference. A ReferenceList may therefore keep the reference for its whole
 * life. Each initializer lists its values in the struct's member order, from table to
 * reservedNames. Reordering the members would silently move these strings into other fields,
 * because most of them are QString.
 */
#include "data/ReferenceTable.h"

const ReferenceTable& ReferenceTable::faculties()
{
    // feminine is false here, so gendered() picks the masculine forms, as in «Факультет «…»
    // удалён».
    static const ReferenceTable t{
        QStringLiteral("TBL_FACULTIES"),
        QStringLiteral("NAME_FACULTY"),
        QStringLiteral("GEN_TBL_FACULTIES_ID"),
        QStringLiteral("select count(*) from TBL_STUDENTS where FACULTY_ID = :ID"),
        QStringLiteral("Факультет"),
        QStringLiteral("факультета"),
        QStringLiteral("факультет"),
        false,
        QStringLiteral("Факультет указан у %1. Удалить можно только факультет, который не указан "
                       "ни у одного студента."),
        QStringLiteral("студента"),
        QStringLiteral("студентов"),
        QStringLiteral("студентов"),
        {QStringLiteral("<Все факультеты>"), QStringLiteral("<Без факультета>")},
    };
    return t;
}

const ReferenceTable& ReferenceTable::countries()
{
    // This is the only one of the three with feminine true, so its conflict messages read
    // «удалена» and «переименована».
    static const ReferenceTable t{
        QStringLiteral("TBL_COUNTRIES"),
        QStringLiteral("NAME_COUNTRY"),
        QStringLiteral("GEN_TBL_COUNTRIES_ID"),
        QStringLiteral("select count(*) from TBL_STUDENTS where COUNTRY_ID = :ID"),
        QStringLiteral("Страна"),
        QStringLiteral("страны"),
        QStringLiteral("страну"),
        true,
        QStringLiteral("Страна указана у %1. Удалить можно только страну, которая не указана "
                       "ни у одного студента."),
        QStringLiteral("студента"),
        QStringLiteral("студентов"),
        QStringLiteral("студентов"),
        {QStringLiteral("<Все страны>"), QStringLiteral("<Без страны>")},
    };
    return t;
}

const ReferenceTable& ReferenceTable::paysFrom()
{
    // Its usage is counted in payments, not students. Its one reserved name is lowercase, but
    // checkedName compares folded text, so «<Без источника>» is refused as well.
    static const ReferenceTable t{
        QStringLiteral("TBL_PAYS_FROM"),
        QStringLiteral("NAME_PAY_FROM"),
        QStringLiteral("GEN_TBL_PAYS_FROM_ID"),
        QStringLiteral("select count(*) from TBL_PAYS where PAY_FROM_ID = :ID"),
        QStringLiteral("Источник оплаты"),
        QStringLiteral("источника оплаты"),
        QStringLiteral("источник оплаты"),
        false,
        QStringLiteral("Источник оплаты указан в %1. Удалить можно только источник, который не "
                       "указан ни в одной оплате."),
        QStringLiteral("оплате"),
        QStringLiteral("оплатах"),
        QStringLiteral("оплатах"),
        {QStringLiteral("<без источника>")},
    };
    return t;
}
