#include "db/PaySummarySchema.h"

namespace {

// One column of TBL_PAY_SUMS and how a payment (columns prefixed by %1) adds to it: a count of
// the payments whose expression is not null (an empty expression counts every payment), or a
// sum of the expression, nulls counting as nothing. The counts let the readers give an empty
// sum where the payments' own sum would be empty.
struct Measure
{
    const char* column;
    bool count;
    const char* expression;
};

// Rouble sums are rounded to kopecks payment by payment, as the register shows them. A product
// beyond what the engine's exact numbers hold (another program may have stored such sums)
// counts as no rouble sum (and a dollar total beyond it as nothing), as the payments grid
// shows them, instead of failing the save.
#define SV_RUB(part)                                                                               \
    "iif(abs(cast(" part " as double precision)*%1KURS_BY_DAY) < 9.2e12, "                         \
    "cast(" part "*%1KURS_BY_DAY as numeric(18,2)), null)"
const Measure kMeasures[] = {
    {"PAY_COUNT", true, ""},
    {"STUDY_COUNT", true, "%1STUDY_PAY"},
    {"LIVE_COUNT", true, "%1LIVE_PAY"},
    {"STUDY_RUB_COUNT", true, SV_RUB("%1STUDY_PAY")},
    {"LIVE_RUB_COUNT", true, SV_RUB("%1LIVE_PAY")},
    {"SUM_RUB_COUNT", true, SV_RUB("coalesce(%1STUDY_PAY,0)") "+" SV_RUB("coalesce(%1LIVE_PAY,0)")},
    {"STUDY_PAY", false, "%1STUDY_PAY"},
    {"LIVE_PAY", false, "%1LIVE_PAY"},
    {"SUM_PAY", false,
     "iif(abs(cast(coalesce(%1STUDY_PAY,0) as double precision)+coalesce(%1LIVE_PAY,0)) < 9.2e16, "
     "coalesce(%1STUDY_PAY,0)+coalesce(%1LIVE_PAY,0), null)"},
    {"STUDY_PAY_RUB", false, SV_RUB("%1STUDY_PAY")},
    {"LIVE_PAY_RUB", false, SV_RUB("%1LIVE_PAY")},
    {"SUM_PAY_RUB", false, SV_RUB("coalesce(%1STUDY_PAY,0)") "+" SV_RUB("coalesce(%1LIVE_PAY,0)")},
};
#undef SV_RUB

// Variables of the routines below are written ": NAME": the data layer would take ":NAME" for a
// parameter of the statement that creates them.
const char* const kKeys = "MONTH_KEY, FACULTY_ID, COUNTRY_ID, NUM_KURS, PAY_FROM_ID";

QString expression(const Measure& m, const QString& prefix)
{
    QString e = QString::fromLatin1(m.expression);
    return e.replace(QStringLiteral("%1"), prefix);
}

QString columns()
{
    QStringList c{QStringLiteral("IS_DELTA"), QString::fromLatin1(kKeys)};
    for (const Measure& m : kMeasures)
        c << QString::fromLatin1(m.column);
    return c.join(QStringLiteral(", "));
}

// What one payment adds (sign "") or takes away (sign "-").
QString rowValues(const QString& prefix, const QString& sign)
{
    QStringList v;
    for (const Measure& m : kMeasures) {
        const QString e = expression(m, prefix);
        if (m.count)
            v << sign + (e.isEmpty() ? QStringLiteral("1")
                                     : QStringLiteral("iif(%1 is null, 0, 1)").arg(e));
        else
            v << sign + QStringLiteral("coalesce(%1, 0)").arg(e);
    }
    return v.join(QStringLiteral(", "));
}

// What a group of payments adds or takes away.
QString aggregates(const QString& prefix, const QString& sign)
{
    QStringList v;
    for (const Measure& m : kMeasures) {
        const QString e = expression(m, prefix);
        if (m.count)
            v << sign + QStringLiteral("count(%1)").arg(e.isEmpty() ? QStringLiteral("*") : e);
        else
            v << sign + QStringLiteral("coalesce(sum(%1), 0)").arg(e);
    }
    return v.join(QStringLiteral(",\n    "));
}

QString monthKey(const QString& prefix)
{
    return QStringLiteral("extract(year from %1DATA_PAY)*100+extract(month from %1DATA_PAY)")
        .arg(prefix);
}

// A payment's row under its student's current faculty, country and course (read into F, C, K).
// The student's row is locked: a change of the student's faculty, country or course made at the
// same time, or in an edit begun before this payment was saved, then conflicts with it instead
// of moving the student's sums without this payment.
QString paymentDelta(const QString& row, const QString& sign)
{
    return QStringLiteral("    SELECT FACULTY_ID, COUNTRY_ID, NUM_KURS FROM TBL_STUDENTS\n"
                          "      WHERE ID = %1.STUDENT_ID WITH LOCK INTO F, C, K;\n"
                          "    INSERT INTO TBL_PAY_SUMS (%2)\n"
                          "      VALUES (1, %3, : F, : C, : K, %1.PAY_FROM_ID, %4);\n"
                          "    INSERT INTO TBL_STUDENT_PAID (IS_DELTA, STUDENT_ID, STUDY_PAY, "
                          "LAST_PAY, RECHECK)\n"
                          "      VALUES (1, %1.STUDENT_ID, %5coalesce(%1.STUDY_PAY, 0), %6);\n")
        .arg(row, columns(), monthKey(row + QLatin1Char('.')),
             rowValues(row + QLatin1Char('.'), sign), sign,
             // An added date may only raise the last payment; a removed one sends the readers
             // to the payments until the next fold works it out again.
             sign.isEmpty() ? QStringLiteral("%1.DATA_PAY, 0").arg(row)
                            : QStringLiteral("NULL, iif(%1.DATA_PAY IS NULL, 0, 1)").arg(row));
}

QString paysTrigger()
{
    QStringList same;
    for (const char* c :
         {"STUDENT_ID", "DATA_PAY", "PAY_FROM_ID", "STUDY_PAY", "LIVE_PAY", "KURS_BY_DAY"})
        same << QStringLiteral("NEW.%1 IS NOT DISTINCT FROM OLD.%1").arg(QLatin1String(c));
    return QStringLiteral("CREATE TRIGGER TBL_PAYS_AIUD_SUMS FOR TBL_PAYS\n"
                          "ACTIVE AFTER INSERT OR UPDATE OR DELETE POSITION 10 AS\n"
                          "DECLARE F INTEGER;\n"
                          "DECLARE C INTEGER;\n"
                          "DECLARE K INTEGER;\n"
                          "BEGIN\n"
                          "  IF (UPDATING AND %1) THEN\n"
                          "    EXIT;\n"
                          "  IF (NOT INSERTING) THEN\n"
                          "  BEGIN\n%2"
                          "  END\n"
                          "  IF (NOT DELETING) THEN\n"
                          "  BEGIN\n%3"
                          "  END\n"
                          "END")
        .arg(same.join(QStringLiteral(" AND ")),
             paymentDelta(QStringLiteral("OLD"), QStringLiteral("-")),
             paymentDelta(QStringLiteral("NEW"), QString()));
}

// A student's payments under the given faculty, country and course, by month and source.
QString studentDelta(const QString& row, const QString& sign)
{
    return QStringLiteral("    INSERT INTO TBL_PAY_SUMS (%1)\n"
                          "    SELECT 1, %2, %3.FACULTY_ID, %3.COUNTRY_ID, %3.NUM_KURS,\n"
                          "      TP.PAY_FROM_ID, %4\n"
                          "    FROM TBL_PAYS TP WHERE TP.STUDENT_ID = %3.ID\n"
                          "    GROUP BY 2, 6;\n")
        .arg(columns(), monthKey(QStringLiteral("TP.")), row,
             aggregates(QStringLiteral("TP."), sign));
}

// The register filters and groups by the student's current faculty, country and course: a
// student moved elsewhere takes the payments' sums along.
QString studentsTrigger()
{
    return QStringLiteral("CREATE TRIGGER TBL_STUDENTS_AU_SUMS FOR TBL_STUDENTS\n"
                          "ACTIVE AFTER UPDATE POSITION 10 AS\n"
                          "BEGIN\n"
                          "  IF (NEW.FACULTY_ID IS DISTINCT FROM OLD.FACULTY_ID OR\n"
                          "      NEW.COUNTRY_ID IS DISTINCT FROM OLD.COUNTRY_ID OR\n"
                          "      NEW.NUM_KURS IS DISTINCT FROM OLD.NUM_KURS) THEN\n"
                          "  BEGIN\n%1%2"
                          "  END\n"
                          "END")
        .arg(studentDelta(QStringLiteral("OLD"), QStringLiteral("-")),
             studentDelta(QStringLiteral("NEW"), QString()));
}

// The folded row of a group is found by the key's index alone ("IS_DELTA + 0"): the flag's
// index would have every folded row walked for each group.
QString foldProcedure()
{
    QStringList declare, vars, sums, add, keysMatch;
    const QStringList keys = QString::fromLatin1(kKeys).split(QStringLiteral(", "));
    for (const QString& k : keys) {
        declare << QStringLiteral("DECLARE K_%1 INTEGER;").arg(k);
        vars << QStringLiteral(": K_%1").arg(k);
        keysMatch << QStringLiteral("%1 IS NOT DISTINCT FROM : K_%1").arg(k);
    }
    QStringList measureVars;
    for (const Measure& m : kMeasures) {
        const QString c = QString::fromLatin1(m.column);
        declare << QStringLiteral("DECLARE V_%1 %2;")
                       .arg(c,
                            m.count ? QStringLiteral("BIGINT") : QStringLiteral("NUMERIC(18,2)"));
        sums << QStringLiteral("sum(%1)").arg(c);
        measureVars << QStringLiteral(": V_%1").arg(c);
        add << QStringLiteral("%1 = %1 + : V_%1").arg(c);
    }
    const QString match = keysMatch.join(QStringLiteral(" AND "));
    return QStringLiteral(
               "CREATE PROCEDURE P_PAY_SUMS_FOLD AS\n"
               "%1\n"
               "DECLARE V_STUDENT INTEGER;\n"
               "DECLARE V_PAID NUMERIC(18,2);\n"
               "DECLARE V_LAST DATE;\n"
               "DECLARE V_RECHECK SMALLINT;\n"
               "BEGIN\n"
               "  FOR SELECT %2, %3 FROM TBL_PAY_SUMS WHERE IS_DELTA = 1\n"
               "      GROUP BY 1, 2, 3, 4, 5\n"
               "      INTO %4, %5 DO\n"
               "  BEGIN\n"
               "    UPDATE TBL_PAY_SUMS SET %6 WHERE IS_DELTA + 0 = 0 AND %7;\n"
               "    IF (ROW_COUNT = 0) THEN\n"
               "    BEGIN\n"
               "      IF (V_PAY_COUNT <> 0) THEN\n"
               "        INSERT INTO TBL_PAY_SUMS (%8) VALUES (0, %4, %5);\n"
               "    END\n"
               "    ELSE\n"
               "      DELETE FROM TBL_PAY_SUMS WHERE IS_DELTA + 0 = 0 AND %7 AND PAY_COUNT = 0;\n"
               "  END\n"
               "  DELETE FROM TBL_PAY_SUMS WHERE IS_DELTA = 1;\n"
               "  FOR SELECT STUDENT_ID, sum(STUDY_PAY), max(LAST_PAY), max(RECHECK)\n"
               "      FROM TBL_STUDENT_PAID WHERE IS_DELTA = 1\n"
               "      GROUP BY 1 INTO V_STUDENT, V_PAID, V_LAST, V_RECHECK DO\n"
               "  BEGIN\n"
               "    IF (V_RECHECK = 1) THEN\n"
               "      SELECT max(DATA_PAY) FROM TBL_PAYS WHERE STUDENT_ID = : V_STUDENT\n"
               "        INTO V_LAST;\n"
               "    UPDATE TBL_STUDENT_PAID SET STUDY_PAY = STUDY_PAY + : V_PAID,\n"
               "      LAST_PAY = iif(: V_RECHECK = 1 OR LAST_PAY IS NULL OR : V_LAST > LAST_PAY,\n"
               "                     : V_LAST, LAST_PAY)\n"
               "      WHERE IS_DELTA + 0 = 0 AND STUDENT_ID = : V_STUDENT;\n"
               "    IF (ROW_COUNT = 0) THEN\n"
               "      INSERT INTO TBL_STUDENT_PAID (IS_DELTA, STUDENT_ID, STUDY_PAY, LAST_PAY,\n"
               "        RECHECK) VALUES (0, : V_STUDENT, : V_PAID, : V_LAST, 0);\n"
               "  END\n"
               "  DELETE FROM TBL_STUDENT_PAID WHERE IS_DELTA = 1;\n"
               "END")
        .arg(declare.join(QLatin1Char('\n')), QString::fromLatin1(kKeys),
             sums.join(QStringLiteral(", ")), vars.join(QStringLiteral(", ")),
             measureVars.join(QStringLiteral(", ")), add.join(QStringLiteral(", ")), match,
             columns());
}

const char* const kIndexes[] = {"IDX_PAY_SUMS_KEY", "IDX_PAY_SUMS_DELTA", "IDX_STUDENT_PAID",
                                "IDX_STUDENT_PAID_DELTA"};

} // namespace

QStringList PaySummarySchema::tableStatements()
{
    QStringList measures;
    for (const Measure& m : kMeasures)
        measures << QStringLiteral("    %1 %2 DEFAULT 0 NOT NULL")
                        .arg(QLatin1String(m.column),
                             m.count ? QStringLiteral("BIGINT") : QStringLiteral("NUMERIC(18,2)"));
    return {
        QStringLiteral("CREATE TABLE TBL_PAY_SUMS (\n"
                       "    IS_DELTA SMALLINT NOT NULL,\n"
                       "    MONTH_KEY INTEGER,\n"
                       "    FACULTY_ID INTEGER,\n"
                       "    COUNTRY_ID INTEGER,\n"
                       "    NUM_KURS INTEGER,\n"
                       "    PAY_FROM_ID INTEGER,\n%1\n)")
            .arg(measures.join(QStringLiteral(",\n"))),
        QStringLiteral("CREATE INDEX IDX_PAY_SUMS_KEY ON TBL_PAY_SUMS (%1)")
            .arg(QLatin1String(kKeys)),
        QStringLiteral("CREATE INDEX IDX_PAY_SUMS_DELTA ON TBL_PAY_SUMS (IS_DELTA)"),
        QStringLiteral("CREATE TABLE TBL_STUDENT_PAID (\n"
                       "    IS_DELTA SMALLINT NOT NULL,\n"
                       "    STUDENT_ID INTEGER NOT NULL,\n"
                       "    STUDY_PAY NUMERIC(18,2) DEFAULT 0 NOT NULL,\n"
                       "    LAST_PAY DATE,\n"
                       "    RECHECK SMALLINT DEFAULT 0 NOT NULL\n)"),
        QStringLiteral("CREATE INDEX IDX_STUDENT_PAID ON TBL_STUDENT_PAID (STUDENT_ID)"),
        QStringLiteral("CREATE INDEX IDX_STUDENT_PAID_DELTA ON TBL_STUDENT_PAID (IS_DELTA)"),
    };
}

QStringList PaySummarySchema::keepStatements()
{
    QStringList s{
        QStringLiteral("INSERT INTO TBL_PAY_SUMS (%1)\n"
                       "SELECT 0, %2, TS.FACULTY_ID, TS.COUNTRY_ID, TS.NUM_KURS, TP.PAY_FROM_ID,\n"
                       "    %3\n"
                       "FROM TBL_PAYS TP JOIN TBL_STUDENTS TS ON TS.ID = TP.STUDENT_ID\n"
                       "GROUP BY 2, 3, 4, 5, 6")
            .arg(columns(), monthKey(QStringLiteral("TP.")),
                 aggregates(QStringLiteral("TP."), QString())),
        QStringLiteral("INSERT INTO TBL_STUDENT_PAID (IS_DELTA, STUDENT_ID, STUDY_PAY, LAST_PAY)\n"
                       "SELECT 0, TP.STUDENT_ID, coalesce(sum(TP.STUDY_PAY), 0), max(TP.DATA_PAY)\n"
                       "FROM TBL_PAYS TP GROUP BY 2"),
        paysTrigger(),
        studentsTrigger(),
        foldProcedure(),
        // Triggers and procedures run with the caller's rights and their own: an account that
        // may save payments but not write the sums still keeps them.
        QStringLiteral("GRANT SELECT ON TBL_STUDENTS TO TRIGGER TBL_PAYS_AIUD_SUMS"),
        QStringLiteral("GRANT INSERT ON TBL_PAY_SUMS TO TRIGGER TBL_PAYS_AIUD_SUMS"),
        QStringLiteral("GRANT INSERT ON TBL_STUDENT_PAID TO TRIGGER TBL_PAYS_AIUD_SUMS"),
        QStringLiteral("GRANT SELECT ON TBL_PAYS TO TRIGGER TBL_STUDENTS_AU_SUMS"),
        QStringLiteral("GRANT INSERT ON TBL_PAY_SUMS TO TRIGGER TBL_STUDENTS_AU_SUMS"),
        QStringLiteral("GRANT SELECT, INSERT, UPDATE, DELETE ON TBL_PAY_SUMS "
                       "TO PROCEDURE P_PAY_SUMS_FOLD"),
        QStringLiteral("GRANT SELECT, INSERT, UPDATE, DELETE ON TBL_STUDENT_PAID "
                       "TO PROCEDURE P_PAY_SUMS_FOLD"),
    };
    // The indexes were made on empty tables.
    for (const char* index : kIndexes)
        s << QStringLiteral("SET STATISTICS INDEX %1").arg(QLatin1String(index));
    return s;
}
