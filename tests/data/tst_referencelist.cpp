/*
 * Tests ReferenceList, which edits the faculty, country and payment-source lists, and Plural,
 * which picks the noun form for a count. Each test gets a freshly made database and one data
 * module (TmdData) that stands for this computer. The conflict tests open a second module as
 * another computer, load a ReferenceList on each, and change the same rows from both sides; the
 * refused change must end in a ReferenceError whose kind and Russian message are compared exactly.
 * Database figures are read through scalar(), which uses a short read-committed transaction of its
 * own, so it sees every committed change whatever the lists' transactions hold.
 */
#include "TestDb.h"
#include "data/Plural.h"
#include "data/ReferenceError.h"
#include "data/ReferenceList.h"
#include "data/TmdData.h"
#include "platform/core/Cp1251.h"
#include "platform/core/Database.h"
#include "platform/core/SqlStatement.h"
#include "platform/core/Transaction.h"

#include <QTest>
#include <memory>
#include <optional>

namespace {

// Four faculties, two countries and two sources. Only faculty 1, country 1 and source 1 are used,
// by the single student and the single payment, so row 2 of each list is free to delete.
const char* kFixture = R"(INSERT INTO TBL_FACULTIES (ID, NAME_FACULTY) VALUES (1, 'Физический')
^
INSERT INTO TBL_FACULTIES (ID, NAME_FACULTY) VALUES (2, 'Химический')
^
INSERT INTO TBL_FACULTIES (ID, NAME_FACULTY) VALUES (3, 'Экономический')
^
INSERT INTO TBL_FACULTIES (ID, NAME_FACULTY) VALUES (4, 'Исторический')
^
INSERT INTO TBL_COUNTRIES (ID, NAME_COUNTRY) VALUES (1, 'Россия')
^
INSERT INTO TBL_COUNTRIES (ID, NAME_COUNTRY) VALUES (2, 'Индия')
^
INSERT INTO TBL_PAYS_FROM (ID, NAME_PAY_FROM) VALUES (1, 'Наличные')
^
INSERT INTO TBL_PAYS_FROM (ID, NAME_PAY_FROM) VALUES (2, 'Банковский перевод')
^
INSERT INTO TBL_STUDENTS (ID, FAMILY_STUDENT, NAME_STUDENT, FACULTY_ID, COUNTRY_ID) VALUES (1, 'Яковлева', 'Анна', 1, 1)
^
INSERT INTO TBL_PAYS (STUDENT_ID, DATA_PAY, STUDY_PAY, PAY_FROM_ID) VALUES (1, '2024-09-01', 100, 1)
)";

// Maps the table name used in the _data rows to its ReferenceTable. Any name other than countries
// or paysFrom gives faculties.
const ReferenceTable& tableOf(const QString& name)
{
    if (name == QLatin1String("countries"))
        return ReferenceTable::countries();
    if (name == QLatin1String("paysFrom"))
        return ReferenceTable::paysFrom();
    return ReferenceTable::faculties();
}

// The data module of one computer on the test database.
std::unique_ptr<TmdData> computer(const TestDb& db)
{
    // The module is connected and its transaction started before it is returned, so a
    // ReferenceList can load from it at once.
    auto md = std::make_unique<TmdData>(db.dir());
    md->connectAndStart();
    return md;
}

// Returns the first column of the first row, or a null QVariant when there is no row. The
// transaction is committed before returning, so no read stays open between checks.
QVariant scalar(TmdData& md, const QString& sql)
{
    Transaction tr;
    tr.setDatabase(md.DB);
    tr.setParams(
        {QStringLiteral("read"), QStringLiteral("read_committed"), QStringLiteral("rec_version")});
    tr.start();
    SqlStatement st;
    st.setDatabase(md.DB);
    st.setTransaction(&tr);
    st.setSql(sql);
    st.execQuery();
    const QVariant v = st.eof() ? QVariant() : st.value(0);
    st.close();
    tr.commit();
    return v;
}

QStringList names(const ReferenceList& list)
{
    QStringList out;
    for (const ReferenceList::Row& r : list.rows())
        out << r.name;
    return out;
}

// The refusal a change ends in, or nothing when it went through.
template <typename F> std::optional<ReferenceError> refusalOf(F change)
{
    // Only ReferenceError and types derived from it are caught. An exception of any other type
    // propagates and fails the test function.
    try {
        change();
    } catch (const ReferenceError& e) {
        return e;
    }
    return std::nullopt;
}

} // namespace

class TstReferenceList : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestDb> m_db;
    std::unique_ptr<TmdData> m_md;

    // Runs a count(*) query through scalar(); a null result reads as 0.
    int count(const QString& sql) { return scalar(*m_md, sql).toInt(); }

  private slots:
    // The fixture is written before the module connects, so the module's first view already holds
    // it.
    void init()
    {
        m_db = std::make_unique<TestDb>(false);
        m_db->exec(QString::fromUtf8(kFixture));
        m_md = computer(*m_db);
    }
    void cleanup()
    {
        // The module's connection is closed before the database is dropped.
        m_md.reset();
        m_db.reset();
    }

    void pluralForms_data()
    {
        QTest::addColumn<qint64>("n");
        QTest::addColumn<QString>("expected");
        // The cases cover the Russian rules: counts ending in 1 except 11, counts ending in 2 to 4
        // except 12 to 14, and all the rest. 101, 111, 112 and 121 check that only the last two
        // digits count.
        const QList<QPair<qint64, const char*>> cases = {
            {0, "0 студентов"},     {1, "1 студента"},     {2, "2 студентов"},
            {4, "4 студентов"},     {5, "5 студентов"},    {11, "11 студентов"},
            {12, "12 студентов"},   {14, "14 студентов"},  {21, "21 студента"},
            {22, "22 студентов"},   {101, "101 студента"}, {111, "111 студентов"},
            {112, "112 студентов"}, {121, "121 студента"},
        };
        for (const auto& [n, text] : cases)
            QTest::newRow(text) << n << QString::fromUtf8(text);
    }
    void pluralForms()
    {
        QFETCH(qint64, n);
        QFETCH(QString, expected);
        // Three distinct forms, so a mixed-up rule shows.
        QCOMPARE(Plural::count(n, QStringLiteral("студента"), QStringLiteral("студентов"),
                               QStringLiteral("студентов")),
                 expected);
        const QString symbol = Plural::form(n, QStringLiteral("символ"), QStringLiteral("символа"),
                                            QStringLiteral("символов"));
        // Derives the expected form independently of Plural. For n = 112, m100 = 12 falls in
        // 11..14, so the answer is "символов". For n = 22, m10 = 2, so the answer is "символа".
        const qint64 m100 = n % 100, m10 = n % 10;
        const QString want = (m100 >= 11 && m100 <= 14) ? QStringLiteral("символов")
                             : m10 == 1                 ? QStringLiteral("символ")
                             : (m10 >= 2 && m10 <= 4)   ? QStringLiteral("символа")
                                                        : QStringLiteral("символов");
        QCOMPARE(symbol, want);
    }

    void rowsArePositiveKeysOrderedByName()
    {
        // Statements are separated by a line holding ^, as in the fixture. Keys 0 and -1 must be
        // left out of the list, while key 9 must appear in its place by name.
        m_db->exec(QStringLiteral("INSERT INTO TBL_PAYS_FROM (ID, NAME_PAY_FROM) VALUES (0, "
                                  "'<без источника>')\n^\nINSERT INTO TBL_PAYS_FROM (ID, "
                                  "NAME_PAY_FROM) VALUES (-1, 'Отрицательный')\n^\nINSERT INTO "
                                  "TBL_PAYS_FROM (ID, NAME_PAY_FROM) VALUES (9, 'Аккредитив')"));
        ReferenceList list(ReferenceTable::paysFrom(), m_md.get());
        list.load();
        // The three remaining names are in Cyrillic alphabetical order, not key order.
        QCOMPARE(names(list), (QStringList{"Аккредитив", "Банковский перевод", "Наличные"}));
        QCOMPARE(list.maxLength(), 100);
    }

    void namesAreChecked_data()
    {
        // typed is what the user enters. An empty stored value means typed must be refused with
        // message and nothing written; otherwise typed must be saved as stored.
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("typed");
        // Empty: refused with message.
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("message");

        const QString f = QStringLiteral("faculties");
        const QString c = QStringLiteral("countries");
        const QString p = QStringLiteral("paysFrom");
        QTest::newRow("empty") << f << ""
                               << ""
                               << "Введите название факультета.";
        QTest::newRow("spaces only") << c << "  \t "
                                     << ""
                                     << "Введите название страны.";
        // Spaces at both ends are removed before the name is saved.
        QTest::newRow("trimmed") << f << "  Биологический  "
                                 << "Биологический"
                                 << "";
        QTest::newRow("column length fits")
            << f << QString(100, QChar(u'ж')) << QString(100, QChar(u'ж')) << "";
        // 101 characters against a limit of 100. The count in the message goes through Plural, and
        // 101 ends in 1 but not in 11, so it reads "101 символ".
        QTest::newRow("one character too long")
            << f << QString(101, QChar(u'ж')) << ""
            << "Название факультета слишком длинное: 101 символ, а можно не больше 100.";
        QTest::newRow("country fits")
            << c << QString(60, QChar(u'Щ')) << QString(60, QChar(u'Щ')) << "";
        // 62 ends in 2, so the message uses the form "символа".
        QTest::newRow("country too long")
            << c << QString(62, QChar(u'Щ')) << ""
            << "Название страны слишком длинное: 62 символа, а можно не больше 60.";
        // 63 characters are typed, but only the 60 left after trimming are measured against the
        // limit.
        QTest::newRow("spaces do not count")
            << c << QStringLiteral("  ") + QString(60, QChar(u'Щ')) + QStringLiteral(" ")
            << QString(60, QChar(u'Щ')) << "";
        QTest::newRow("same name in capitals") << f << "ХИМИЧЕСКИЙ"
                                               << ""
                                               << "Факультет «Химический» уже есть в списке.";
        // The duplicate check ignores case for Cyrillic letters too. The message quotes the name
        // as it is stored, not as it was typed.
        QTest::newRow("Cyrillic lower case") << f << "экономический"
                                             << ""
                                             << "Факультет «Экономический» уже есть в списке.";
        QTest::newRow("duplicate with spaces") << p << " наличные "
                                               << ""
                                               << "Источник оплаты «Наличные» уже есть в списке.";
        // The program's fixed rows are refused whatever the case, and the message quotes them in
        // their own spelling.
        QTest::newRow("fixed row of the lists") << f << "<без факультета>"
                                                << ""
                                                << "«<Без факультета>» — служебная строка "
                                                   "списков программы, такое название выбрать "
                                                   "нельзя.";
        QTest::newRow("fixed row of the filter") << c << "<Все страны>"
                                                 << ""
                                                 << "«<Все страны>» — служебная строка списков "
                                                    "программы, такое название выбрать нельзя.";
        // A name with a character that Windows-1251 cannot hold is refused with Cp1251's message
        // for that character.
        QTest::newRow("not in Windows-1251") << p << "Перевод ☃"
                                             << "" << Cp1251::refusalMessage(QStringLiteral("☃"));
        // The emoji lies outside the Basic Multilingual Plane, so it is held in QString as a
        // surrogate pair.
        QTest::newRow("emoji") << f << "Физико-математический 😀"
                               << "" << Cp1251::refusalMessage(QStringLiteral("😀"));
        QTest::newRow("another letter, same word") << c << "Индия "
                                                   << ""
                                                   << "Страна «Индия» уже есть в списке.";
        // No look-alike letters are folded together: a name that differs only by a Latin letter
        // counts as a new name and is stored as typed.
        QTest::newRow("Latin look-alike is another name") << c << "Индиa"
                                                          << "Индиa"
                                                          << "";
    }
    void namesAreChecked()
    {
        QFETCH(QString, table);
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        QFETCH(QString, message);
        const ReferenceTable& t = tableOf(table);
        ReferenceList list(t, m_md.get());
        list.load();
        // The row count is taken before the add, so a refusal can be shown to have written
        // nothing.
        const QString countSql = QStringLiteral("select count(*) from %1").arg(t.table);
        const int before = count(countSql);

        int id = 0;
        const auto refusal = refusalOf([&] { id = list.add(typed); });
        if (stored.isEmpty()) {
            QVERIFY(refusal.has_value());
            QCOMPARE(refusal->kind(), ReferenceError::Kind::InvalidName);
            QCOMPARE(refusal->message(), message);
            // A refused name must leave the table exactly as it was.
            QCOMPARE(count(countSql), before);
            return;
        }
        QVERIFY2(!refusal, refusal ? qPrintable(refusal->message()) : "");
        // The stored name is checked both in the database and in the list's own rows.
        QCOMPARE(scalar(*m_md, QStringLiteral("select %1 from %2 where ID = %3")
                                   .arg(t.nameColumn, t.table)
                                   .arg(id))
                     .toString(),
                 stored);
        QCOMPARE(list.rows().at(list.indexOf(id)).name, stored);

        // A rename checks the same way: the same typed name on another row is refused.
        const int other = list.rows().at(list.indexOf(id) == 0 ? 1 : 0).id;
        // The name is upper-cased, so the refusal must come from the case-insensitive duplicate
        // check.
        const auto again = refusalOf([&] { list.rename(other, typed.toUpper()); });
        QVERIFY(again.has_value());
        QCOMPARE(again->kind(), ReferenceError::Kind::InvalidName);
    }

    // Renaming a row to its own name in another case is allowed, because the duplicate check skips
    // the row being renamed.
    void renameKeepsRowAndAllowsItsOwnNameInAnotherCase()
    {
        ReferenceList list(ReferenceTable::faculties(), m_md.get());
        list.load();
        // rename returns true when it wrote the new name.
        QVERIFY(list.rename(2, QStringLiteral("химический")));
        QCOMPARE(
            scalar(*m_md, QStringLiteral("select NAME_FACULTY from TBL_FACULTIES where ID = 2"))
                .toString(),
            QStringLiteral("химический"));
        // The same name to the letter writes nothing.
        QVERIFY(!list.rename(2, QStringLiteral(" химический ")));
        // The list is in name order after the change.
        QVERIFY(list.rename(1, QStringLiteral("Астрономический")));
        // Upper-case names sort before lower-case ones, so "химический" comes after
        // "Экономический".
        QCOMPARE(names(list),
                 (QStringList{"Астрономический", "Исторический", "Экономический", "химический"}));
    }

    void deleteRefusesRowInUse_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<int>("used");
        QTest::addColumn<QString>("message");
        // Each message template gets its count through Plural. The counts 1, 2, 12 and 21 cover
        // every form; sources use the prepositional "оплате" / "оплатах".
        const QString faculty =
            QStringLiteral("Факультет указан у %1. Удалить можно только факультет, который не "
                           "указан ни у одного студента.");
        const QString country =
            QStringLiteral("Страна указана у %1. Удалить можно только страну, которая не указана "
                           "ни у одного студента.");
        const QString source =
            QStringLiteral("Источник оплаты указан в %1. Удалить можно только источник, который "
                           "не указан ни в одной оплате.");
        QTest::newRow("faculty, 1") << "faculties" << 1 << faculty.arg("1 студента");
        QTest::newRow("faculty, 2") << "faculties" << 2 << faculty.arg("2 студентов");
        QTest::newRow("faculty, 12") << "faculties" << 12 << faculty.arg("12 студентов");
        QTest::newRow("faculty, 21") << "faculties" << 21 << faculty.arg("21 студента");
        QTest::newRow("country, 5") << "countries" << 5 << country.arg("5 студентов");
        QTest::newRow("source, 1") << "paysFrom" << 1 << source.arg("1 оплате");
        QTest::newRow("source, 3") << "paysFrom" << 3 << source.arg("3 оплатах");
        QTest::newRow("source, 11") << "paysFrom" << 11 << source.arg("11 оплатах");
    }
    void deleteRefusesRowInUse()
    {
        QFETCH(QString, table);
        QFETCH(int, used);
        QFETCH(QString, message);
        // Row 2 of each list is unused in the fixture; use it `used` times.
        QStringList script;
        for (int i = 0; i < used; ++i) {
            if (table == QLatin1String("paysFrom"))
                script << QStringLiteral("INSERT INTO TBL_PAYS (STUDENT_ID, STUDY_PAY, "
                                         "PAY_FROM_ID) VALUES (1, 10, 2)");
            else
                script << QStringLiteral("INSERT INTO TBL_STUDENTS (ID, FAMILY_STUDENT, "
                                         "FACULTY_ID, COUNTRY_ID) VALUES (%1, 'Студент', %2, %3)")
                              .arg(100 + i)
                              .arg(table == QLatin1String("faculties") ? 2 : 1)
                              .arg(table == QLatin1String("countries") ? 2 : 1);
        }
        // All inserts go in one script, joined the way the fixture is.
        m_db->exec(script.join(QStringLiteral("\n^\n")));
        const ReferenceTable& t = tableOf(table);
        ReferenceList list(t, m_md.get());
        list.load();
        const auto refusal = refusalOf([&] { list.remove(2); });
        QVERIFY(refusal.has_value());
        QCOMPARE(refusal->kind(), ReferenceError::Kind::InUse);
        QCOMPARE(refusal->message(), message);
        // A refused delete leaves the row both in the database and in the loaded list.
        QCOMPARE(count(QStringLiteral("select count(*) from %1 where ID = 2").arg(t.table)), 1);
        QVERIFY(list.indexOf(2) >= 0);
    }

    void deleteRemovesUnusedRow_data()
    {
        QTest::addColumn<QString>("table");
        QTest::newRow("faculties") << "faculties";
        QTest::newRow("countries") << "countries";
        QTest::newRow("paysFrom") << "paysFrom";
    }
    void deleteRemovesUnusedRow()
    {
        QFETCH(QString, table);
        const ReferenceTable& t = tableOf(table);
        ReferenceList list(t, m_md.get());
        list.load();
        // Row 2 is unused in the fixture, so the delete goes through and the list shrinks by
        // exactly one row.
        const int rows = list.rows().size();
        list.remove(2);
        QCOMPARE(count(QStringLiteral("select count(*) from %1 where ID = 2").arg(t.table)), 0);
        QCOMPARE(list.indexOf(2), -1);
        QCOMPARE(list.rows().size(), rows - 1);
        // Row 1 is used in the fixture and stays.
        QVERIFY(refusalOf([&] { list.remove(1); }).has_value());
    }

    void keysComeFromTheGeneratorAboveKeysInUse_data()
    {
        QTest::addColumn<int>("generator");
        QTest::addColumn<int>("handKey");
        // The expected key is one above the larger of the generator and the largest key in use.
        // Generator 4 with keys 1..4 gives 5; generator 0 with keys up to 4 gives 5; a
        // hand-entered key 30 gives 31; generator 50 gives 51.
        QTest::addColumn<int>("expected");
        // As the upgrade leaves it: at the largest key in use.
        QTest::newRow("generator at the largest key") << 4 << 0 << 5;
        // Rows put in by hand after the generator was made.
        QTest::newRow("keys in use above the generator") << 0 << 0 << 5;
        QTest::newRow("key put in by hand later") << 4 << 30 << 31;
        // Keys of deleted rows are not given again.
        QTest::newRow("generator above every key") << 50 << 0 << 51;
    }
    void keysComeFromTheGeneratorAboveKeysInUse()
    {
        QFETCH(int, generator);
        QFETCH(int, handKey);
        QFETCH(int, expected);
        // SET GENERATOR places the faculties' generator at the given value before the list loads.
        QString script = QStringLiteral("SET GENERATOR GEN_TBL_FACULTIES_ID TO %1").arg(generator);
        if (handKey > 0)
            script += QStringLiteral("\n^\nINSERT INTO TBL_FACULTIES (ID, NAME_FACULTY) VALUES "
                                     "(%1, 'Вручную')")
                          .arg(handKey);
        m_db->exec(script);
        ReferenceList list(ReferenceTable::faculties(), m_md.get());
        list.load();
        QCOMPARE(list.add(QStringLiteral("Новый")), expected);
        // The second add must take the next key after the first one, not the same key again.
        QCOMPARE(list.add(QStringLiteral("Ещё один")), expected + 1);
        QCOMPARE(count(QStringLiteral("select count(*) from TBL_FACULTIES where ID in (%1, %2)")
                           .arg(expected)
                           .arg(expected + 1)),
                 2);
    }

    void readOnlyDatabaseRefusesChanges()
    {
        // A database the upgrade could not bring up to date: a generator of the same name is
        // in the way.
        m_md.reset();
        // Emptying TBL_SCHEMA_VERSION makes the newly opened module report schema version 0. The
        // module is closed first and reopened after the change.
        m_db->exec(QStringLiteral("DELETE FROM TBL_SCHEMA_VERSION"));
        m_md = computer(*m_db);
        QCOMPARE(m_md->schemaVersion(), 0);
        ReferenceList list(ReferenceTable::countries(), m_md.get());
        // editable() is already false before load, and load itself still works.
        QVERIFY(!list.editable());
        list.load();
        QCOMPARE(names(list), (QStringList{"Индия", "Россия"}));
        // Adding, renaming and removing are each refused with ReadOnly and the same text, and the
        // row count stays at 2.
        for (const auto& change : std::initializer_list<std::function<void()>>{
                 [&] { list.add(QStringLiteral("Китай")); },
                 [&] { list.rename(1, QStringLiteral("Китай")); }, [&] { list.remove(2); }}) {
            const auto refusal = refusalOf(change);
            QVERIFY(refusal.has_value());
            QCOMPARE(refusal->kind(), ReferenceError::Kind::ReadOnly);
            QCOMPARE(refusal->message(), ReferenceList::readOnlyText());
        }
        QCOMPARE(count(QStringLiteral("select count(*) from TBL_COUNTRIES")), 2);
    }

    // Two computers, each with its own connection and its own view of the list.
    void renameOfRowRenamedElsewhereKeepsTheOtherName()
    {
        // other is a second module with its own connection to the same database.
        auto other = computer(*m_db);
        ReferenceList mine(ReferenceTable::faculties(), m_md.get());
        ReferenceList theirs(ReferenceTable::faculties(), other.get());
        mine.load();
        theirs.load();
        QVERIFY(theirs.rename(1, QStringLiteral("Физико-технический")));
        // mine still holds the old name "Физический". Its rename is refused with a Conflict that
        // names both the old name and the name set on the other computer, and the other name
        // stays.
        const auto refusal = refusalOf([&] { mine.rename(1, QStringLiteral("Физика")); });
        QVERIFY(refusal.has_value());
        QCOMPARE(refusal->kind(), ReferenceError::Kind::Conflict);
        QCOMPARE(refusal->message(),
                 QStringLiteral("Факультет «Физический» переименован на другом компьютере в "
                                "«Физико-технический». Ваше изменение не сохранено."));
        QCOMPARE(
            scalar(*m_md, QStringLiteral("select NAME_FACULTY from TBL_FACULTIES where ID = 1"))
                .toString(),
            QStringLiteral("Физико-технический"));
        // The view shows what the database holds now.
        QCOMPARE(mine.rows().at(mine.indexOf(1)).name, QStringLiteral("Физико-технический"));
    }

    void renameOfRowDeletedElsewhereIsAConflict()
    {
        auto other = computer(*m_db);
        ReferenceList mine(ReferenceTable::countries(), m_md.get());
        ReferenceList theirs(ReferenceTable::countries(), other.get());
        mine.load();
        theirs.load();
        // The other computer deletes Индия, which mine still lists.
        theirs.remove(2);
        const auto refusal = refusalOf([&] { mine.rename(2, QStringLiteral("Индонезия")); });
        QVERIFY(refusal.has_value());
        QCOMPARE(refusal->kind(), ReferenceError::Kind::Conflict);
        QCOMPARE(refusal->message(), QStringLiteral("Страна «Индия» удалена на другом компьютере. "
                                                    "Ваше изменение не сохранено."));
        QCOMPARE(count(QStringLiteral("select count(*) from TBL_COUNTRIES where ID = 2")), 0);
        // After the conflict, mine's list no longer holds the deleted row.
        QCOMPARE(mine.indexOf(2), -1);
    }

    void deleteOfRowRenamedElsewhereKeepsIt()
    {
        auto other = computer(*m_db);
        ReferenceList mine(ReferenceTable::paysFrom(), m_md.get());
        ReferenceList theirs(ReferenceTable::paysFrom(), other.get());
        mine.load();
        theirs.load();
        QVERIFY(theirs.rename(2, QStringLiteral("Перевод")));
        // The delete is refused because the row's name changed after mine loaded it. The row keeps
        // the other computer's name.
        const auto refusal = refusalOf([&] { mine.remove(2); });
        QVERIFY(refusal.has_value());
        QCOMPARE(refusal->kind(), ReferenceError::Kind::Conflict);
        QCOMPARE(refusal->message(),
                 QStringLiteral("Источник оплаты «Банковский перевод» переименован на другом "
                                "компьютере в «Перевод». Ничего не удалено."));
        QCOMPARE(
            scalar(*m_md, QStringLiteral("select NAME_PAY_FROM from TBL_PAYS_FROM where ID = 2"))
                .toString(),
            QStringLiteral("Перевод"));
    }

    void addOfNameAddedElsewhereIsAConflict()
    {
        auto other = computer(*m_db);
        ReferenceList mine(ReferenceTable::faculties(), m_md.get());
        ReferenceList theirs(ReferenceTable::faculties(), other.get());
        mine.load();
        theirs.load();
        // kept is the key the other computer's add returned. mine loaded its list before that add.
        const int kept = theirs.add(QStringLiteral("Юридический"));
        // mine has not seen the new row yet, so the add ends in a Conflict rather than
        // InvalidName, and mine's list takes in the new row.
        const auto refusal = refusalOf([&] { mine.add(QStringLiteral("юридический")); });
        QVERIFY(refusal.has_value());
        QCOMPARE(refusal->kind(), ReferenceError::Kind::Conflict);
        QCOMPARE(refusal->message(),
                 QStringLiteral("Факультет «Юридический» только что внесён в список на другом "
                                "компьютере. Ваше изменение не сохранено."));
        QCOMPARE(count(QStringLiteral("select count(*) from TBL_FACULTIES where "
                                      "NAME_FACULTY containing 'ридическ'")),
                 1);
        QVERIFY(mine.indexOf(kept) >= 0);
        // Now seen, the name is simply taken.
        QCOMPARE(refusalOf([&] { mine.add(QStringLiteral("ЮРИДИЧЕСКИЙ")); })->kind(),
                 ReferenceError::Kind::InvalidName);
    }

    void changesAtTheSameMomentDoNotBothPassTheCheck_data()
    {
        QTest::addColumn<bool>("rename");
        QTest::newRow("add against add") << false;
        QTest::newRow("rename against add") << true;
    }
    void changesAtTheSameMomentDoNotBothPassTheCheck()
    {
        QFETCH(bool, rename);
        auto other = computer(*m_db);
        ReferenceList mine(ReferenceTable::faculties(), m_md.get());
        ReferenceList theirs(ReferenceTable::faculties(), other.get());
        mine.load();
        theirs.load();
        // The hook below runs theirs' attempt on this same thread while mine's change is
        // uncommitted. theirs' lock wait is set so that the attempt ends in a refusal instead of
        // waiting on mine.
        theirs.setLockWait(3, 20);
        std::optional<ReferenceError> theirRefusal;
        // The other computer tries the same name while this one has checked and written it
        // but not committed yet.
        mine.setBeforeCommitHook([&] {
            theirRefusal = refusalOf([&] {
                // Row 4 is "Исторический"; renaming it to the name that mine is adding must fail
                // just as an add does.
                if (rename)
                    theirs.rename(4, QStringLiteral("ЮРИДИЧЕСКИЙ"));
                else
                    theirs.add(QStringLiteral("ЮРИДИЧЕСКИЙ"));
            });
        });
        mine.add(QStringLiteral("Юридический"));
        QVERIFY(theirRefusal.has_value());
        QCOMPARE(theirRefusal->kind(), ReferenceError::Kind::Conflict);
        QCOMPARE(theirRefusal->message(),
                 QStringLiteral("Справочники сейчас изменяют на другом компьютере. Повторите "
                                "попытку через несколько секунд."));
        QCOMPARE(count(QStringLiteral("select count(*) from TBL_FACULTIES where "
                                      "NAME_FACULTY containing 'ридическ'")),
                 1);
        // The refused rename left row 4 with its old name.
        QCOMPARE(
            scalar(*m_md, QStringLiteral("select NAME_FACULTY from TBL_FACULTIES where ID = 4"))
                .toString(),
            QStringLiteral("Исторический"));
        // Tried again once the first change is in, it meets the name: news at first, then
        // a name taken.
        mine.setBeforeCommitHook({});
        // theirs' view does not hold the new row yet, so the first retry is a Conflict; that
        // refusal updates the view, so the second retry is refused as a name already taken.
        const auto retry = refusalOf([&] { theirs.add(QStringLiteral("ЮРИДИЧЕСКИЙ")); });
        QVERIFY(retry.has_value());
        QCOMPARE(retry->kind(), ReferenceError::Kind::Conflict);
        QVERIFY2(retry->message().contains(QStringLiteral("только что внесён")),
                 qPrintable(retry->message()));
        const auto taken = refusalOf([&] { theirs.add(QStringLiteral("ЮРИДИЧЕСКИЙ")); });
        QVERIFY(taken.has_value());
        QCOMPARE(taken->message(), QStringLiteral("Факультет «Юридический» уже есть в списке."));
    }

    void rowHeldByAnotherProgramIsAConflict()
    {
        // An update another program has not committed yet.
        Database db;
        db.setDatabaseName(m_db->path());
        // A connection made outside ReferenceList, standing for another program.
        db.setParams(TmdData::connectionParams());
        db.connect();
        Transaction tr;
        tr.setDatabase(&db);
        tr.setParams(TmdData::editTransactionParams());
        tr.start();
        SqlStatement st;
        st.setDatabase(&db);
        st.setTransaction(&tr);
        // The update is left uncommitted, so it holds country row 2.
        st.setSql(QStringLiteral("update TBL_COUNTRIES set NAME_COUNTRY = 'Индия' where ID = 2"));
        st.execQuery();

        ReferenceList list(ReferenceTable::countries(), m_md.get());
        list.load();
        // While the other program holds the row, the rename is refused as a Conflict.
        const auto refusal = refusalOf([&] { list.rename(2, QStringLiteral("Индонезия")); });
        QVERIFY(refusal.has_value());
        QCOMPARE(refusal->kind(), ReferenceError::Kind::Conflict);
        // The rollback releases the row, and the same rename then goes through.
        tr.rollback();
        QVERIFY(list.rename(2, QStringLiteral("Индонезия")));
    }
};

QTEST_GUILESS_MAIN(TstReferenceList)
#include "tst_referencelist.moc"
