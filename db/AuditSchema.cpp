/*
 * Builds the statements that create the change log and its triggers, and reads the log's CHANGES
 * text back. For each audited table, triggerStatements asks the database, through the caller's
 * reader, for the table's stored columns. It parses each column into a kind and a maximum text
 * length, sorts them by position, and writes one trigger whose SQL assembles the CHANGES lines,
 * followed by its two grants. decodeChanges reverses the same token format. The triggers insert
 * into TBL_AUDIT and draw from GEN_TBL_AUDIT_ID, so tableStatements has to run before them.
 */
#include "db/AuditSchema.h"

#include <QVariant>
#include <algorithm>

namespace {

const char* const kTable = R"SQL(CREATE TABLE TBL_AUDIT (
    ID BIGINT NOT NULL,
    CHANGED_AT TIMESTAMP NOT NULL,
    USER_NAME VARCHAR(63) CHARACTER SET UTF8,
    ROLE_NAME VARCHAR(63) CHARACTER SET UTF8,
    CLIENT_ADDRESS VARCHAR(255) CHARACTER SET UTF8,
    CLIENT_HOST VARCHAR(255) CHARACTER SET UTF8,
    TABLE_NAME VARCHAR(31) NOT NULL,
    ROW_ID INTEGER,
    STUDENT_ID INTEGER,
    ACTION CHAR(1) NOT NULL,
    CHANGES BLOB SUB_TYPE TEXT,
    CONSTRAINT PK_TBL_AUDIT PRIMARY KEY (ID)
))SQL";

// One value per table: "NAME|TYPE|SUBTYPE|LENGTH|POSITION" for each stored column, ";" between.
const char* const kColumns = R"SQL(select list(trim(RF.RDB$FIELD_NAME) || '|' || F.RDB$FIELD_TYPE
    || '|' || coalesce(F.RDB$FIELD_SUB_TYPE, 0) || '|' || coalesce(F.RDB$CHARACTER_LENGTH, 0)
    || '|' || coalesce(RF.RDB$FIELD_POSITION, 0), ';')
from RDB$RELATION_FIELDS RF
join RDB$FIELDS F on F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE
where RF.RDB$RELATION_NAME = :TABLE_NAME and F.RDB$COMPUTED_BLR is null)SQL";

// How a column's values are written in CHANGES; Skipped marks non-text blobs, which are left out
// of the trigger entirely.
enum class Kind
{
    Text,
    TextBlob,
    Date,
    Timestamp,
    Other,
    Skipped,
};

struct Column
{
    QString name;
    Kind kind = Kind::Other;
    // Used only to size the trigger's variable, never to cut a value.
    int length = 0; // characters of the value's text at most
    int position = 0;
};

// A description with fewer than five parts yields an empty name, which columnsOf drops. Example:
// "NAME|37|0|100|2" gives Text, length 100, position 2.
Column parseColumn(const QString& described)
{
    const QStringList p = described.split(QLatin1Char('|'));
    Column c;
    if (p.size() < 5)
        return c;
    c.name = p[0];
    c.position = p[4].toInt();
    switch (p[1].toInt()) {
    case 14: // CHAR
    case 37: // VARCHAR
        c.kind = Kind::Text;
        c.length = p[3].toInt();
        break;
    case 261: // BLOB
        // Only sub type 1 blobs are text; any other blob is skipped.
        c.kind = p[2].toInt() == 1 ? Kind::TextBlob : Kind::Skipped;
        break;
    // Lengths 10 and 19 are the widths of the written forms dd.mm.yyyy and dd.mm.yyyy hh:mm:ss.
    case 12:
        c.kind = Kind::Date;
        c.length = 10;
        break;
    case 35:
        c.kind = Kind::Timestamp;
        c.length = 19;
        break;
    default:
        // Matches the VARCHAR(40) cast that token writes for these columns.
        c.length = 40;
        break;
    }
    return c;
}

// An unknown table makes list() return null, which reads as empty text and yields no columns.
// Sorting by position keeps the lines in the table's column order, since list() guarantees no
// order.
QList<Column> columnsOf(const AuditSchema::ValueReader& read, const QString& table)
{
    const QString described =
        read(QString::fromLatin1(kColumns), {{QStringLiteral("TABLE_NAME"), table}}).toString();
    QList<Column> columns;
    for (const QString& d : described.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const Column c = parseColumn(d);
        if (!c.name.isEmpty() && c.kind != Kind::Skipped)
            columns << c;
    }
    std::sort(columns.begin(), columns.end(),
              [](const Column& a, const Column& b) { return a.position < b.position; });
    return columns;
}

// Zero-padded day, month and four-digit year, e.g. day 5, month 3, year 987 gives "05.03.0987".
QString dayMonthYear(const QString& v)
{
    return QStringLiteral("LPAD(EXTRACT(DAY FROM %1), 2, '0') || '.' || "
                          "LPAD(EXTRACT(MONTH FROM %1), 2, '0') || '.' || "
                          "LPAD(EXTRACT(YEAR FROM %1), 4, '0')")
        .arg(v);
}

// A value (not null) as it is written: literal text, then an expression appended to it.
struct Token
{
    QString literal;
    QString expr;
};

// Numbers and dates hold no blank or line break: "=" and the text. Texts carry their length.
Token token(const Column& c, const QString& v)
{
    // For example, a text 'Ann' gives the expression result "3:Ann". A timestamp contains a blank,
    // so it cannot use "=" and is written as a length-prefixed text instead.
    switch (c.kind) {
    case Kind::Date:
        return {QStringLiteral("="), dayMonthYear(v)};
    case Kind::Timestamp:
        // Always nineteen characters: the length needs no counting.
        return {QStringLiteral("19:"),
                QStringLiteral("%1 || ' ' || "
                               "SUBSTRING(CAST(CAST(%2 AS TIME) AS VARCHAR(13)) FROM 1 FOR 8)")
                    .arg(dayMonthYear(v), v)};
    case Kind::Text:
    case Kind::TextBlob:
        return {QString(), QStringLiteral("CHAR_LENGTH(%1) || ':' || %1").arg(v)};
    case Kind::Other:
    case Kind::Skipped:
        break;
    }
    return {QStringLiteral("="), QStringLiteral("CAST(%1 AS VARCHAR(40))").arg(v)};
}

// Null becomes "-", as decodeChanges expects; the literal is pasted inside SQL quotes, and token
// only ever returns "=", "19:" or empty text.
QString tokenOrNull(const Column& c, const QString& v)
{
    const Token t = token(c, v);
    return QStringLiteral("IIF(%1 IS NULL, '-', '%2' || %3)").arg(v, t.literal, t.expr);
}

// Fills STUDENT_ID so IDX_AUDIT_STUDENT finds a student's history across students and payments;
// other tables store NULL.
QString studentKey(const QString& table)
{
    if (table == QLatin1String("TBL_STUDENTS"))
        return QStringLiteral("IIF(DELETING, OLD.ID, NEW.ID)");
    if (table == QLatin1String("TBL_PAYS"))
        return QStringLiteral("IIF(DELETING, OLD.STUDENT_ID, NEW.STUDENT_ID)");
    return QStringLiteral("NULL");
}

QString triggerName(const QString& table)
{
    return table + QStringLiteral("_AUDIT");
}

// Each column adds its line (a line break first) in one expression: the engine builds the
// text once instead of copying it at every column.
QString trigger(const QString& table, const QList<Column>& columns)
{
    // An insert line reads "NAME - new", a delete line "NAME old -", and an update line "NAME old
    // new", each preceded by a line break.
    QStringList inserted, deleted, updated;
    int longest = 0;
    bool blob = false;
    for (const Column& c : columns) {
        const QString n = QStringLiteral("NEW.") + c.name;
        const QString o = QStringLiteral("OLD.") + c.name;
        // The key is the entry's ROW_ID already.
        if (c.name != QLatin1String("ID")) {
            const Token tn = token(c, n);
            inserted << QStringLiteral("IIF(%1 IS NULL, '', '\n%2 - %3' || %4)")
                            .arg(n, c.name, tn.literal, tn.expr);
            const Token to = token(c, o);
            deleted << QStringLiteral("IIF(%1 IS NULL, '', '\n%2 %3' || %4 || ' -')")
                           .arg(o, c.name, to.literal, to.expr);
        }
        // ID appears in update lines, since a changed key is not covered by ROW_ID alone.
        updated << QStringLiteral("IIF(%1 IS DISTINCT FROM %2, '\n%3 ' || %4 || ' ' || %5, '')")
                       .arg(n, o, c.name, tokenOrNull(c, o), tokenOrNull(c, n));
        blob = blob || c.kind == Kind::TextBlob;
        // Worst-case size of the built text: the name, a line break and two blanks, and two values
        // each with a prefix of up to seven characters. A VARCHAR(100) column named NAME adds 4 +
        // 4 + 2 × 107 = 222.
        longest += int(c.name.size()) + 4 + 2 * (c.length + 7);
    }
    const QString join = QStringLiteral("\n    || ");
    // A text in a variable is cheaper than a blob; a table whose row may not fit in one
    // falls back to the blob.
    const QString variable = blob || longest > 8000
                                 ? QStringLiteral("BLOB SUB_TYPE TEXT")
                                 : QStringLiteral("VARCHAR(%1)").arg(std::max(longest, 1));
    // ": C" with a blank: the statement runner would take ":C" for a parameter of its own.
    return QStringLiteral(
               "CREATE TRIGGER %1 FOR %2 ACTIVE AFTER INSERT OR UPDATE OR DELETE "
               "POSITION 32000 AS\n"
               "DECLARE C %3;\n"
               "BEGIN\n"
               "  IF (INSERTING) THEN\n    C = %4;\n"
               "  ELSE IF (DELETING) THEN\n    C = %5;\n"
               "  ELSE\n  BEGIN\n    C = %6;\n    IF (C = '') THEN EXIT;\n  END\n"
               "  INSERT INTO TBL_AUDIT (ID, CHANGED_AT, USER_NAME, ROLE_NAME, "
               "CLIENT_ADDRESS, CLIENT_HOST, TABLE_NAME, ROW_ID, STUDENT_ID, ACTION, "
               "CHANGES)\n"
               "  VALUES (NEXT VALUE FOR GEN_TBL_AUDIT_ID, CURRENT_TIMESTAMP, "
               "CURRENT_USER, CURRENT_ROLE, RDB$GET_CONTEXT('SYSTEM', 'CLIENT_ADDRESS'), "
               "RDB$GET_CONTEXT('SYSTEM', 'CLIENT_HOST'), '%2', "
               "IIF(DELETING, OLD.ID, NEW.ID), %7, "
               "IIF(INSERTING, 'I', IIF(UPDATING, 'U', 'D')), : C);\n"
               "END")
        .arg(triggerName(table), table, variable,
             inserted.isEmpty() ? QStringLiteral("''") : inserted.join(join),
             deleted.isEmpty() ? QStringLiteral("''") : deleted.join(join), updated.join(join),
             studentKey(table));
}

} // namespace

// Built once on first call and shared by every later call.
const QStringList& AuditSchema::tables()
{
    static const QStringList list{QStringLiteral("TBL_STUDENTS"), QStringLiteral("TBL_PAYS"),
                                  QStringLiteral("TBL_FACULTIES"), QStringLiteral("TBL_COUNTRIES"),
                                  QStringLiteral("TBL_PAYS_FROM")};
    return list;
}

QStringList AuditSchema::tableStatements()
{
    // Order matters: the indexes refer to the table.
    return {
        QString::fromLatin1(kTable), QStringLiteral("CREATE SEQUENCE GEN_TBL_AUDIT_ID"),
        // The log reads a period newest first, walking this index and stopping early.
        QStringLiteral("CREATE DESCENDING INDEX IDX_AUDIT_CHANGED ON TBL_AUDIT (CHANGED_AT, ID)"),
        QStringLiteral("CREATE INDEX IDX_AUDIT_STUDENT ON TBL_AUDIT (STUDENT_ID)")};
}

QStringList AuditSchema::triggerStatements(const ValueReader& read)
{
    QStringList statements;
    // A table the database does not describe gets neither a trigger nor grants.
    for (const QString& table : tables()) {
        const QList<Column> columns = columnsOf(read, table);
        if (columns.isEmpty())
            continue;
        statements << trigger(table, columns);
        // The trigger writes the log with rights of its own: the user changing the row needs
        // none on the log.
        statements
            << QStringLiteral("GRANT INSERT ON TBL_AUDIT TO TRIGGER %1").arg(triggerName(table));
        statements << QStringLiteral("GRANT USAGE ON SEQUENCE GEN_TBL_AUDIT_ID TO TRIGGER %1")
                          .arg(triggerName(table));
    }
    return statements;
}

// Example: "\nNAME 3:Ann 5:Annie" gives column NAME, before "Ann", after "Annie".
QList<AuditSchema::ColumnChange> AuditSchema::decodeChanges(const QString& text)
{
    // Lengths count characters, so the text is walked by code points.
    const QList<uint> s = text.toUcs4();
    const qsizetype end = s.size();
    qsizetype i = 0;
    const auto word = [&]() {
        QList<uint> w;
        while (i < end && s[i] != ' ' && s[i] != '\n')
            w << s[i++];
        return QString::fromUcs4(reinterpret_cast<const char32_t*>(w.constData()), w.size());
    };
    // Reads one value token; false when the text is damaged.
    const auto value = [&](std::optional<QString>& out) {
        // "-" stands for null and takes no text after it.
        if (i < end && s[i] == '-') {
            ++i;
            out.reset();
            return true;
        }
        // An "=" value runs to the next blank or line break, as numbers and dates hold neither.
        if (i < end && s[i] == '=') {
            const qsizetype from = ++i;
            while (i < end && s[i] != ' ' && s[i] != '\n')
                ++i;
            out = QString::fromUcs4(reinterpret_cast<const char32_t*>(s.constData() + from),
                                    i - from);
            return true;
        }
        // A length prefix takes exactly n code points, so a text holding blanks or line breaks
        // reads back whole.
        qsizetype n = 0;
        bool digits = false;
        while (i < end && s[i] >= '0' && s[i] <= '9') {
            n = n * 10 + qsizetype(s[i++] - '0');
            digits = true;
        }
        // Rejects a missing length, a missing colon, or a length running past the end of the text.
        if (!digits || i >= end || s[i] != ':' || end - i - 1 < n)
            return false;
        ++i;
        out = QString::fromUcs4(reinterpret_cast<const char32_t*>(s.constData() + i), n);
        i += n;
        return true;
    };
    QList<ColumnChange> changes;
    for (;;) {
        // Skips the line break that precedes each line, including the first.
        while (i < end && s[i] == '\n')
            ++i;
        if (i >= end)
            break;
        ColumnChange c;
        c.column = word();
        // Any malformed line stops decoding; the lines already read are kept.
        if (c.column.isEmpty() || i >= end || s[i++] != ' ' || !value(c.before) || i >= end ||
            s[i++] != ' ' || !value(c.after))
            break;
        changes << c;
    }
    return changes;
}
