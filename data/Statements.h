/*
 * Holds the data module's SQL as raw strings: the student and payment selects, the insert, update,
 * delete and refresh statements the datasets run for edits, the lookup lists behind the filters
 * and editors, and the reads and writes of settings and grid layouts. Parameters are written :NAME
 * and bound by whatever runs the text; :OLD_ID is the key of the row being changed or refreshed.
 * The refresh texts repeat their select's columns, so an edited row comes back in the list's
 * shape. studentsReread derives one more text from the student refresh.
 */
#pragma once

#include <QString>

// Statement texts of the data module, run exactly as written.
//
// The payment selects compute their sum (scale 2) and products (scale 6) as 64-bit integers,
// which overflow for amounts no editor accepts but another program may have stored; such a
// row gets NULL there instead of failing the whole list, so it can still be corrected or
// deleted. Every other row gets the exact result as before.
namespace Statements {

// :FACULTY_ID 0, :COUNTRY_ID 0 and :ID_COURSE -1 each let every row through, the values
// StudentFilter uses for all. ORDER BY 3,4,5 is first name, patronymic, birth date. The left joins
// keep students without a faculty or country, with NULL names.
inline constexpr const char* kSQLStudentsSelect = R"SQL(SELECT
    TS.ID,
    TS.FAMILY_STUDENT,
    TS.NAME_STUDENT,
    TS.SEC_NAME_STUDENT,
    TS.BIRTH_DATE,
    TS.DATA_DOGOVOR,
    TS.NUM_DOGOVOR,
    TS.FACULTY_ID,
    TS.NUM_KURS,
    TS.ID_OLD,
    TS.LIVE_PAY,
    TS.FIO_DOGOVOR,
    TS.COUNTRY_ID,
    TS.PAY_BY_PERIOD,
    TS.DOGOVOR_FROM,
    TS.DOGOVOR_TO,
    TS.SUM_BY_YEAR,
    TS.FULL_SUM_DOGOVOR,
    TS.PAY_BY_MONTH,
    TS.UUID,
    TF.NAME_FACULTY,
    TC.NAME_COUNTRY

FROM
    TBL_STUDENTS TS
LEFT OUTER JOIN TBL_FACULTIES TF ON TF.ID=TS.FACULTY_ID
LEFT OUTER JOIN TBL_COUNTRIES TC ON TC.ID=TS.COUNTRY_ID


where
  ((:FACULTY_ID=0) or (:FACULTY_ID=TS.FACULTY_ID)) and
  ((:COUNTRY_ID=0) or (:COUNTRY_ID=TS.COUNTRY_ID)) and
  ((:ID_COURSE=-1) or (:ID_COURSE=TS.NUM_KURS))


ORDER BY 3,4,5)SQL";

// ID is bound by the dataset; the students dataset takes it from a generator.
inline constexpr const char* kSQLStudentsInsert = R"SQL(INSERT INTO TBL_STUDENTS(
    ID,
    FAMILY_STUDENT,
    NAME_STUDENT,
    SEC_NAME_STUDENT,
    BIRTH_DATE,
    DATA_DOGOVOR,
    NUM_DOGOVOR,
    FACULTY_ID,
    NUM_KURS,
    ID_OLD,
    LIVE_PAY,
    FIO_DOGOVOR,
    COUNTRY_ID,
    PAY_BY_PERIOD,
    DOGOVOR_FROM,
    DOGOVOR_TO,
    SUM_BY_YEAR,
    FULL_SUM_DOGOVOR,
    PAY_BY_MONTH,
    UUID
)
VALUES(
    :ID,
    :FAMILY_STUDENT,
    :NAME_STUDENT,
    :SEC_NAME_STUDENT,
    :BIRTH_DATE,
    :DATA_DOGOVOR,
    :NUM_DOGOVOR,
    :FACULTY_ID,
    :NUM_KURS,
    :ID_OLD,
    :LIVE_PAY,
    :FIO_DOGOVOR,
    :COUNTRY_ID,
    :PAY_BY_PERIOD,
    :DOGOVOR_FROM,
    :DOGOVOR_TO,
    :SUM_BY_YEAR,
    :FULL_SUM_DOGOVOR,
    :PAY_BY_MONTH,
    :UUID
))SQL";

// Every column is rewritten; :OLD_ID is the key the row had before the edit, so a changed ID is
// saved too.
inline constexpr const char* kSQLStudentsUpdate = R"SQL(UPDATE TBL_STUDENTS
SET
    FAMILY_STUDENT = :FAMILY_STUDENT,
    NAME_STUDENT = :NAME_STUDENT,
    SEC_NAME_STUDENT = :SEC_NAME_STUDENT,
    BIRTH_DATE = :BIRTH_DATE,
    DATA_DOGOVOR = :DATA_DOGOVOR,
    NUM_DOGOVOR = :NUM_DOGOVOR,
    FACULTY_ID = :FACULTY_ID,
    NUM_KURS = :NUM_KURS,
    ID_OLD = :ID_OLD,
    LIVE_PAY = :LIVE_PAY,
    FIO_DOGOVOR = :FIO_DOGOVOR,
    COUNTRY_ID = :COUNTRY_ID,
    PAY_BY_PERIOD = :PAY_BY_PERIOD,
    DOGOVOR_FROM = :DOGOVOR_FROM,
    DOGOVOR_TO = :DOGOVOR_TO,
    SUM_BY_YEAR = :SUM_BY_YEAR,
    FULL_SUM_DOGOVOR = :FULL_SUM_DOGOVOR,
    PAY_BY_MONTH = :PAY_BY_MONTH,
    UUID = :UUID
WHERE
    ID = :OLD_ID)SQL";

inline constexpr const char* kSQLStudentsDelete = R"SQL(DELETE FROM
    TBL_STUDENTS
WHERE
        ID = :OLD_ID)SQL";

// The list's select with its filter wrapped in where( ... ) and the edited row's key added.
// studentsReread cuts this text at "where(", so that opening must stay exactly so.
inline constexpr const char* kSQLStudentsRefresh = R"SQL(SELECT
    TS.ID,
    TS.FAMILY_STUDENT,
    TS.NAME_STUDENT,
    TS.SEC_NAME_STUDENT,
    TS.BIRTH_DATE,
    TS.DATA_DOGOVOR,
    TS.NUM_DOGOVOR,
    TS.FACULTY_ID,
    TS.NUM_KURS,
    TS.ID_OLD,
    TS.LIVE_PAY,
    TS.FIO_DOGOVOR,
    TS.COUNTRY_ID,
    TS.PAY_BY_PERIOD,
    TS.DOGOVOR_FROM,
    TS.DOGOVOR_TO,
    TS.SUM_BY_YEAR,
    TS.FULL_SUM_DOGOVOR,
    TS.PAY_BY_MONTH,
    TS.UUID,
    TF.NAME_FACULTY,
    TC.NAME_COUNTRY

FROM
    TBL_STUDENTS TS
LEFT OUTER JOIN TBL_FACULTIES TF ON TF.ID=TS.FACULTY_ID
LEFT OUTER JOIN TBL_COUNTRIES TC ON TC.ID=TS.COUNTRY_ID


where(
  ((:FACULTY_ID=0) or (:FACULTY_ID=TS.FACULTY_ID)) and
  ((:COUNTRY_ID=0) or (:COUNTRY_ID=TS.COUNTRY_ID)) and
  ((:ID_COURSE=-1) or (:ID_COURSE=TS.NUM_KURS))
     ) and (     TS.ID = :OLD_ID
     ))SQL";

// Each sum and product is first tested in double precision, which cannot overflow, before the
// exact integer result is taken. Example: scale 2 puts the 64-bit limit near 9.22e16, so STUDY_PAY
// 9e16 plus LIVE_PAY 1e16 is 1e17 and gives NULL; scale 6 puts it near 9.22e12 for the products.
// Newest payment first.
inline constexpr const char* kSQLPaysSelect = R"SQL(SELECT
    TP.ID,
    TP.STUDENT_ID,
    TP.DATA_PAY,
    TP.PAY_IN_RUB,
    TP.PAY_IN_EURO,
    TP.PAY_IN_DOLLARS,
    TP.STUDY_PAY,
    TP.LIVE_PAY,
    TP.SFULLKEY,
    TP.KURS_BY_DAY,
    case when abs(cast(TP.STUDY_PAY as double precision)+TP.LIVE_PAY)<9.2e16
      then TP.STUDY_PAY+TP.LIVE_PAY end as SUM_PAY,
    TP.PAY_FROM_ID,
    case when abs(cast(TP.STUDY_PAY as double precision)*TP.KURS_BY_DAY)<9.2e12
      then TP.STUDY_PAY*TP.KURS_BY_DAY end as STUDY_PAY_RUB,
    case when abs(cast(TP.LIVE_PAY as double precision)*TP.KURS_BY_DAY)<9.2e12
      then TP.LIVE_PAY*TP.KURS_BY_DAY end as LIVE_PAY_RUB,
    pf.name_pay_from
FROM TBL_PAYS TP
left outer join tbl_pays_from pf on pf.id=tp.pay_from_id

WHERE TP.STUDENT_ID=:MAS_ID
order by TP.DATA_PAY desc)SQL";

// The select's computed columns are not stored; they come back through the refresh.
inline constexpr const char* kSQLPaysInsert = R"SQL(INSERT INTO TBL_PAYS(
    ID,
    STUDENT_ID,
    DATA_PAY,
    PAY_IN_RUB,
    PAY_IN_EURO,
    PAY_IN_DOLLARS,
    STUDY_PAY,
    LIVE_PAY,
    SFULLKEY,
    KURS_BY_DAY,
    PAY_FROM_ID
)
VALUES(
    :ID,
    :STUDENT_ID,
    :DATA_PAY,
    :PAY_IN_RUB,
    :PAY_IN_EURO,
    :PAY_IN_DOLLARS,
    :STUDY_PAY,
    :LIVE_PAY,
    :SFULLKEY,
    :KURS_BY_DAY,
    :PAY_FROM_ID
))SQL";

inline constexpr const char* kSQLPaysUpdate = R"SQL(UPDATE TBL_PAYS
SET
    STUDENT_ID = :STUDENT_ID,
    DATA_PAY = :DATA_PAY,
    PAY_IN_RUB = :PAY_IN_RUB,
    PAY_IN_EURO = :PAY_IN_EURO,
    PAY_IN_DOLLARS = :PAY_IN_DOLLARS,
    STUDY_PAY = :STUDY_PAY,
    LIVE_PAY = :LIVE_PAY,
    SFULLKEY = :SFULLKEY,
    KURS_BY_DAY = :KURS_BY_DAY,
    PAY_FROM_ID = :PAY_FROM_ID
WHERE
    ID = :OLD_ID)SQL";

inline constexpr const char* kSQLPaysDelete = R"SQL(DELETE FROM
    TBL_PAYS
WHERE
        ID = :OLD_ID)SQL";

// The same columns as the select, for one payment of the current student.
inline constexpr const char* kSQLPaysRefresh = R"SQL(SELECT
    TP.ID,
    TP.STUDENT_ID,
    TP.DATA_PAY,
    TP.PAY_IN_RUB,
    TP.PAY_IN_EURO,
    TP.PAY_IN_DOLLARS,
    TP.STUDY_PAY,
    TP.LIVE_PAY,
    TP.SFULLKEY,
    TP.KURS_BY_DAY,
    case when abs(cast(TP.STUDY_PAY as double precision)+TP.LIVE_PAY)<9.2e16
      then TP.STUDY_PAY+TP.LIVE_PAY end as SUM_PAY,
    TP.PAY_FROM_ID,
    case when abs(cast(TP.STUDY_PAY as double precision)*TP.KURS_BY_DAY)<9.2e12
      then TP.STUDY_PAY*TP.KURS_BY_DAY end as STUDY_PAY_RUB,
    case when abs(cast(TP.LIVE_PAY as double precision)*TP.KURS_BY_DAY)<9.2e12
      then TP.LIVE_PAY*TP.KURS_BY_DAY end as LIVE_PAY_RUB,
    pf.name_pay_from
FROM TBL_PAYS TP
left outer join tbl_pays_from pf on pf.id=tp.pay_from_id
WHERE(  TP.STUDENT_ID=:MAS_ID
     ) and (     TP.ID = :OLD_ID
     ))SQL";

// order_type 0 pins the ID 0 row, the filter's every-faculty value, first; the faculties follow by
// name.
inline constexpr const char* kSQLFilterFaculties = R"SQL(select
    0 as order_type,
    0 as ID,
    '<Все факультеты>' as NAME_FACULTY
from RDB$DATABASE

union

select
  1 as order_type,
  TF.id,
  TF.name_faculty
from tbl_faculties TF

order by 1,3)SQL";

// The years of study in use, read from the index one value at a time, not by reading every
// student: each next value is the least at or above the last plus one (an inclusive bound lets
// the engine start its walk there), the first bound at the least integer skips the NULLs at the
// index's head, and NULL is asked for on its own.
inline constexpr const char* kSQLFilterCourses = R"SQL(with recursive K (N) as (
  select min(S.NUM_KURS) from TBL_STUDENTS S where S.NUM_KURS >= -2147483648
  union all
  select (select min(S.NUM_KURS) from TBL_STUDENTS S where S.NUM_KURS >= K.N + 1)
  from K where K.N is not null)
select K.N as ID_COURSE, K.N as NUM_COURSE from K where K.N is not null

union

select null, null from rdb$database
where exists (select 1 from TBL_STUDENTS S where S.NUM_KURS is null)

union

select -1, '<Все курсы>' from rdb$database

order by 1)SQL";

// No order column here: the ID 0 row is sorted by its text among the country names.
inline constexpr const char* kSQLFilterCountries = R"SQL(select 0 as ID,
  '<Все страны>' as NAME_COUNTRY
from RDB$DATABASE

union

SELECT
    ID,
    NAME_COUNTRY
FROM
    TBL_COUNTRIES

order by 2)SQL";

// The editor's list: ID -1 stands for no faculty, where the filter's list has 0 for all.
inline constexpr const char* kSQLFaculty = R"SQL(select
    0 as order_type,
    -1 as ID,
    '<Без факультета>' as NAME_FACULTY
from RDB$DATABASE

union

select
  1 as order_type,
  TF.id,
  TF.name_faculty
from tbl_faculties TF

order by 1,3)SQL";

// As kSQLFilterCountries, with -1 for no country in place of 0 for all.
inline constexpr const char* kSQLCountry = R"SQL(select -1 as ID,
  '<Без страны>' as NAME_COUNTRY
from RDB$DATABASE

union

SELECT
    ID,
    NAME_COUNTRY
FROM
    TBL_COUNTRIES

order by 2)SQL";

// The same walk as kSQLFilterCourses, with -2 in place of -1. Example: years 1, 2 and 5 give K =
// 1, 2, 5; then the least value at or above 6 is NULL and the recursion stops. With no students
// the first value is already NULL.
inline constexpr const char* kSQLCourse = R"SQL(with recursive K (N) as (
  select min(S.NUM_KURS) from TBL_STUDENTS S where S.NUM_KURS >= -2147483648
  union all
  select (select min(S.NUM_KURS) from TBL_STUDENTS S where S.NUM_KURS >= K.N + 1)
  from K where K.N is not null)
select K.N as ID_COURSE, K.N as NUM_COURSE from K where K.N is not null

union

select null, null from rdb$database
where exists (select 1 from TBL_STUDENTS S where S.NUM_KURS is null)

union

select -2, '<Без курса>' from rdb$database

order by 1)SQL";

// Key 0 is the entry with no payment source; both parts are sorted together by name.
inline constexpr const char* kSQLPaysFrom = R"SQL(select 0 as id,
  '<без источника>' as name_pay_from
from tbl_pays_from pf

union

select pf.id, pf.name_pay_from
from tbl_pays_from pf

order by 2)SQL";

// Keys are the section and name as ParamsFile::normalizedName gives them; no row means the setting
// is not in the database.
inline constexpr const char* kSQLGetParams = R"SQL(SELECT VALUE_PARAM
FROM TBL_PROG_PARAMS
WHERE
 ITEM_NAME=:ITEM_NAME and
 PARAM_NAME=:PARAM_NAME)SQL";

// MATCHING on the two names keeps one row per setting: an existing row is updated, otherwise one
// is inserted.
inline constexpr const char* kSQLSAvePArams = R"SQL(UPDATE OR INSERT INTO TBL_PROG_PARAMS (
    ITEM_NAME,
    PARAM_NAME,
    VALUE_PARAM
) VALUES (
    :ITEM_NAME,
    :PARAM_NAME,
    :VALUE_PARAM
) MATCHING (ITEM_NAME, PARAM_NAME))SQL";

// One layout per COMP_NAME and GRID_NAME, which TmdData fills from m_compName and gridKey.
inline constexpr const char* kSQLLoadGridXML = R"SQL(SELECT
    GRID_XML
FROM
    TBL_GRID_PARAMS
WHERE COMP_NAME=:COMP_NAME and GRID_NAME=:GRID_NAME)SQL";

// Rewrites the layout stored under the same two names, or adds it.
inline constexpr const char* kSQLSaveGridXML = R"SQL(UPDATE OR INSERT INTO TBL_GRID_PARAMS (
    COMP_NAME,
    GRID_NAME,
    GRID_XML
) VALUES (
    :COMP_NAME,
    :GRID_NAME,
    :GRID_XML
)
MATCHING (COMP_NAME,GRID_NAME))SQL";

// "е" and "ё" are one letter to the search, both ways.
inline constexpr const char* kByNameCondition =
    "(replace(replace(lower(FAMILY_STUDENT), 'Ё', 'е'), 'ё', 'е') containing "
    "replace(replace(lower(cast(:FIND_NAME as varchar(50))), 'Ё', 'е'), 'ё', 'е'))";

// One student by key alone, whatever the list's filter: what another computer saved. The
// refresh statement's columns with its filter conditions left out.
inline QString studentsReread()
{
    // Example: the refresh text up to "where(" plus WHERE TS.ID = :OLD_ID, so a student the filter
    // hides is still found.
    const QString refresh = QString::fromUtf8(kSQLStudentsRefresh);
    return refresh.left(refresh.indexOf(QLatin1String("where("))) +
           QStringLiteral("WHERE TS.ID = :OLD_ID");
}

} // namespace Statements
