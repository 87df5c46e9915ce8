/*
 * Turns change-log entries into the program's own words: table titles, column captions, action
 * names, who made the change, from which computer, and one line per changed column. The captions
 * come from three static per-table arrays, searched by the find() template. changeLines() ties the
 * pieces together: for each recorded column change it picks that column's key-to-name map, gets
 * the caption from columnCaption(), and formats the old and new values through shown().
 */
#include "data/AuditText.h"

#include "data/AccessRole.h"

namespace {

// Pairs a database column name with its display text; both are static literals, and the caption is
// stored as UTF-8.
struct Caption
{
    const char* column;
    const char* caption;
};

// Captions of the student card, the payment dialog and the grids; the columns no window edits
// get a plain description.
const Caption kStudents[] = {
    {"ID", "Код"},
    {"FAMILY_STUDENT", "Фамилия"},
    {"NAME_STUDENT", "Имя"},
    {"SEC_NAME_STUDENT", "Отчество"},
    {"BIRTH_DATE", "Дата рождения"},
    {"DATA_DOGOVOR", "Дата договора"},
    {"NUM_DOGOVOR", "Номер договора"},
    {"FACULTY_ID", "Факультет"},
    {"NUM_KURS", "Курс"},
    {"ID_OLD", "Прежний код"},
    {"LIVE_PAY", "Оплата проживания"},
    {"FIO_DOGOVOR", "Договор на"},
    {"COUNTRY_ID", "Страна"},
    {"PAY_BY_PERIOD", "Оплата по периодам"},
    {"DOGOVOR_FROM", "Срок действия договора с"},
    {"DOGOVOR_TO", "Срок действия договора по"},
    {"SUM_BY_YEAR", "Сумма за год"},
    {"FULL_SUM_DOGOVOR", "Полная сумма"},
    {"PAY_BY_MONTH", "Оплата в месяц"},
    {"UUID", "Идентификатор"},
};

const Caption kPays[] = {
    {"ID", "Код"},
    {"STUDENT_ID", "Студент"},
    {"DATA_PAY", "Дата"},
    {"PAY_IN_RUB", "Оплата в рублях"},
    {"PAY_IN_EURO", "Оплата в евро"},
    {"PAY_IN_DOLLARS", "Оплата в долларах"},
    {"STUDY_PAY", "Оплата обучения"},
    {"LIVE_PAY", "Оплата проживания"},
    {"SFULLKEY", "Ключ"},
    {"KURS_BY_DAY", "Курс"},
    {"PAY_FROM_ID", "Источник"},
};

// Serves all three reference tables at once; each table's name column has its own column name, so
// one list covers them.
const Caption kReferences[] = {
    {"ID", "Код"},
    {"NAME_FACULTY", "Название"},
    {"NAME_COUNTRY", "Название"},
    {"NAME_PAY_FROM", "Название"},
};

// Linear, exact and case-sensitive search; a column with no entry comes back under its own name,
// so a new column still shows, just untranslated.
template <size_t N> QString find(const Caption (&list)[N], const QString& column)
{
    for (const Caption& c : list) {
        if (column == QLatin1String(c.column))
            return QString::fromUtf8(c.caption);
    }
    return column;
}

// A missing optional means the log recorded no value and shows "—"; an empty string shows «» so it
// stays distinct from that. When names is given, the raw key is replaced by its name (a faculty
// key, say, by the faculty's name). The lookup runs before the empty check, so a map entry for ""
// wins.
QString shown(const std::optional<QString>& v, const QHash<QString, QString>* names)
{
    if (!v)
        return QStringLiteral("—");
    if (names) {
        const auto it = names->find(*v);
        if (it != names->end())
            return it.value();
    }
    return v->isEmpty() ? QStringLiteral("«»") : *v;
}

} // namespace

// An unknown table name is returned unchanged.
QString AuditText::tableTitle(const QString& table)
{
    if (table == QLatin1String("TBL_STUDENTS"))
        return QStringLiteral("Студенты");
    if (table == QLatin1String("TBL_PAYS"))
        return QStringLiteral("Оплаты");
    if (table == QLatin1String("TBL_FACULTIES"))
        return QStringLiteral("Факультеты");
    if (table == QLatin1String("TBL_COUNTRIES"))
        return QStringLiteral("Страны");
    if (table == QLatin1String("TBL_PAYS_FROM"))
        return QStringLiteral("Источники оплаты");
    return table;
}

// Returns a reference to the list AuditSchema owns; nothing is copied here.
const QStringList& AuditText::tables()
{
    return AuditSchema::tables();
}

// Every table other than students and payments falls to the reference list, unknown tables
// included, where unknown columns come back as they are.
QString AuditText::columnCaption(const QString& table, const QString& column)
{
    if (table == QLatin1String("TBL_STUDENTS"))
        return find(kStudents, column);
    if (table == QLatin1String("TBL_PAYS"))
        return find(kPays, column);
    return find(kReferences, column);
}

QString AuditText::actionTitle(AuditAction action)
{
    switch (action) {
    case AuditAction::Insert:
        return QStringLiteral("Добавление");
    case AuditAction::Update:
        return QStringLiteral("Изменение");
    case AuditAction::Delete:
        return QStringLiteral("Удаление");
    }
    // Reached only for a value outside the three enumerators.
    return QString();
}

// A role that AccessRoles does not recognise is still shown in parentheses, exactly as stored.
QString AuditText::who(const AuditEntry& e)
{
    if (e.role.isEmpty())
        return e.user;
    const std::optional<AccessRole> role = AccessRoles::fromSqlName(e.role);
    return QStringLiteral("%1 (%2)").arg(e.user, role ? AccessRoles::title(*role) : e.role);
}

// The host name is preferred to the address.
QString AuditText::computer(const AuditEntry& e)
{
    if (!e.clientHost.isEmpty())
        return e.clientHost;
    if (!e.clientAddress.isEmpty())
        return e.clientAddress;
    return QStringLiteral("—");
}

QString AuditText::subject(const AuditEntry& e, bool withStudent)
{
    QString s;
    if (e.table == QLatin1String("TBL_STUDENTS")) {
        s = QStringLiteral("Студент");
    } else if (e.table == QLatin1String("TBL_PAYS")) {
        // The payment's date goes in day.month.year with zero padding; an invalid date leaves the
        // bare word.
        s = e.payDate.isValid() ? QStringLiteral("Оплата от %1")
                                      .arg(e.payDate.toString(QStringLiteral("dd.MM.yyyy")))
                                : QStringLiteral("Оплата");
    } else if (e.table == QLatin1String("TBL_FACULTIES")) {
        s = QStringLiteral("Факультет");
    } else if (e.table == QLatin1String("TBL_COUNTRIES")) {
        s = QStringLiteral("Страна");
    } else if (e.table == QLatin1String("TBL_PAYS_FROM")) {
        s = QStringLiteral("Источник оплаты");
    } else {
        s = e.table;
    }
    // The student's name is added only when asked for and known.
    if (withStudent && !e.studentName.isEmpty())
        s += QStringLiteral(": ") + e.studentName;
    return s;
}

QStringList AuditText::changeLines(const AuditEntry& e, const KeyNames& names)
{
    QStringList lines;
    for (const AuditSchema::ColumnChange& c : e.changes) {
        // The entry belongs to the payment's student already; only a move to another says so.
        if (e.table == QLatin1String("TBL_PAYS") && c.column == QLatin1String("STUDENT_ID") &&
            e.action != AuditAction::Update)
            continue;
        // keys stays null when the column has no names, so shown() prints the raw values. It
        // points into names, which outlives the loop.
        const auto it = names.find(c.column);
        const QHash<QString, QString>* keys = it == names.end() ? nullptr : &it.value();
        const QString caption = columnCaption(e.table, c.column);
        // An insert shows the new value, a delete the old one, and an update shows both, so a
        // value set from null reads "— → value".
        switch (e.action) {
        case AuditAction::Insert:
            lines << QStringLiteral("%1: %2").arg(caption, shown(c.after, keys));
            break;
        case AuditAction::Delete:
            lines << QStringLiteral("%1: %2").arg(caption, shown(c.before, keys));
            break;
        case AuditAction::Update:
            lines << QStringLiteral("%1: %2 → %3")
                         .arg(caption, shown(c.before, keys), shown(c.after, keys));
            break;
        }
    }
    return lines;
}
