// Speed and memory of the data layer on a generated register of 100,000 students and
// 1,000,000 payments, each figure beside the engine's own time for the same statement
// (isql-fb, measured by its own SET STATS so that its process start is not counted).
//
// Usage: bench_datalayer [folder] [--runs N] [--regenerate] [--show-sql]
// The database is kept in folder (default /tmp/selvora-bench) and made again when missing.

#include "BenchFixture.h"
#include "app/AppWindows.h"
#include "app/TfrmMain.h"
#include "data/Statements.h"
#include "data/TmdData.h"
#include "db/DatabaseCreator.h"
#include "platform/core/Cp1251.h"
#include "platform/core/Database.h"
#include "platform/core/Dataset.h"
#include "platform/core/DatasetModel.h"
#include "platform/core/DbError.h"
#include "platform/core/FbClient.h"
#include "platform/core/SqlParams.h"
#include "platform/core/SqlStatement.h"
#include "platform/core/Transaction.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryFile>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <malloc.h>
#include <memory>
#include <unistd.h>
#include <vector>

namespace {

// Sizes of the generated register; the two execute blocks and the sequence restarts take them.
constexpr int kStudents = 100000;
constexpr int kPayments = 1000000;
// isql-fb's first-screen runs stop after this many rows (SET ROWCOUNT).
constexpr int kScreenRows = 100; // rows a list reads when it opens
// The program's first-screen time includes the display texts of this many rows, or fewer when the
// list is shorter.
constexpr int kVisibleRows = 30; // rows the grid shows on its first screen
// A common three-letter part of a surname.
const QString kNameFragment = QStringLiteral("ков");
// Faculty id for the filter-change figure; generate makes faculties 1..6.
constexpr int kFilterFaculty = 3;

// Defaults when no argument sets them; --runs is at least 1.
struct Options
{
    QString folder = QStringLiteral("/tmp/selvora-bench");
    int runs = 7;
    bool regenerate = false;
    bool showSql = false;
};

Options parseOptions(const QStringList& args)
{
    Options o;
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--runs") && i + 1 < args.size())
            o.runs = std::max(1, args[++i].toInt());
        else if (args[i] == QLatin1String("--regenerate"))
            o.regenerate = true;
        else if (args[i] == QLatin1String("--show-sql"))
            o.showSql = true;
        else
            o.folder = args[i];
    }
    return o;
}

// Milliseconds with fractions, from the timer's nanoseconds.
double msSince(const QElapsedTimer& t)
{
    return double(t.nsecsElapsed()) / 1e6;
}

// Empty input gives NaN, which the table prints as a dash. Otherwise it gives the middle value, or
// the mean of the two middle ones: {5, 1, 3, 2} gives 2.5.
double median(std::vector<double> v)
{
    if (v.empty())
        return NAN;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// ---------------------------------------------------------------------------------------------
// The generated database

// decode(expr, 0, 'a', 1, 'b', ...): picks one of a few names inside the engine.
QString pick(const QString& expr, const QStringList& names)
{
    // The modulus is the list's size, so every value of expr lands on a name: pick("sn", {"a",
    // "b"}) gives decode(mod(sn, 2), 0, 'a', 1, 'b'). Names go between quotes as they stand.
    QString out = QStringLiteral("decode(mod(%1, %2)").arg(expr).arg(names.size());
    for (int i = 0; i < names.size(); ++i)
        out += QStringLiteral(", %1, '%2'").arg(i).arg(names[i]);
    return out + QLatin1Char(')');
}

// Builds one execute block that inserts all kStudents students inside the engine, so no row needs
// a round trip from this process. Each row steps the sequence h twice and takes its choices from h
// / 256. A single bit decides the feminine forms of surname, name and patronymic alike.
QString studentsBlock()
{
    // Surnames that take a feminine "-а", and some that stay as they are.
    const QStringList inflected = {
        QStringLiteral("Иванов"),   QStringLiteral("Смирнов"),   QStringLiteral("Кузнецов"),
        QStringLiteral("Попов"),    QStringLiteral("Васильев"),  QStringLiteral("Петров"),
        QStringLiteral("Соколов"),  QStringLiteral("Михайлов"),  QStringLiteral("Новиков"),
        QStringLiteral("Федоров"),  QStringLiteral("Морозов"),   QStringLiteral("Волков"),
        QStringLiteral("Алексеев"), QStringLiteral("Лебедев"),   QStringLiteral("Семенов"),
        QStringLiteral("Егоров"),   QStringLiteral("Павлов"),    QStringLiteral("Козлов"),
        QStringLiteral("Степанов"), QStringLiteral("Николаев"),  QStringLiteral("Орлов"),
        QStringLiteral("Андреев"),  QStringLiteral("Макаров"),   QStringLiteral("Никитин"),
        QStringLiteral("Захаров"),  QStringLiteral("Зайцев"),    QStringLiteral("Соловьев"),
        QStringLiteral("Борисов"),  QStringLiteral("Яковлев"),   QStringLiteral("Григорьев"),
        QStringLiteral("Романов"),  QStringLiteral("Воробьев"),  QStringLiteral("Сергеев"),
        QStringLiteral("Кузьмин"),  QStringLiteral("Фролов"),    QStringLiteral("Александров"),
        QStringLiteral("Дмитриев"), QStringLiteral("Королев"),   QStringLiteral("Гусев"),
        QStringLiteral("Киселев"),  QStringLiteral("Жуков"),     QStringLiteral("Быков"),
        QStringLiteral("Алиев"),    QStringLiteral("Каримов"),   QStringLiteral("Рахимов"),
        QStringLiteral("Юсупов"),   QStringLiteral("Абдуллаев"), QStringLiteral("Жумабаев")};
    // Surnames that take no feminine ending; rows that draw one get no patronymic.
    const QStringList invariant = {QStringLiteral("Нгуен"), QStringLiteral("Ли"),
                                   QStringLiteral("Ван"),   QStringLiteral("Ким"),
                                   QStringLiteral("Сингх"), QStringLiteral("Чжан"),
                                   QStringLiteral("Чен"),   QStringLiteral("Батбаяр")};
    const QStringList male = {
        QStringLiteral("Александр"), QStringLiteral("Максим"),  QStringLiteral("Дмитрий"),
        QStringLiteral("Артем"),     QStringLiteral("Иван"),    QStringLiteral("Михаил"),
        QStringLiteral("Никита"),    QStringLiteral("Алексей"), QStringLiteral("Егор"),
        QStringLiteral("Кирилл"),    QStringLiteral("Андрей"),  QStringLiteral("Илья"),
        QStringLiteral("Сергей"),    QStringLiteral("Тимур"),   QStringLiteral("Роман"),
        QStringLiteral("Павел"),     QStringLiteral("Денис"),   QStringLiteral("Руслан"),
        QStringLiteral("Азамат"),    QStringLiteral("Ержан")};
    const QStringList female = {
        QStringLiteral("Анастасия"), QStringLiteral("Мария"),     QStringLiteral("Анна"),
        QStringLiteral("Виктория"),  QStringLiteral("Екатерина"), QStringLiteral("Дарья"),
        QStringLiteral("Полина"),    QStringLiteral("Елизавета"), QStringLiteral("Ксения"),
        QStringLiteral("Алина"),     QStringLiteral("Софья"),     QStringLiteral("Валерия"),
        QStringLiteral("Ольга"),     QStringLiteral("Юлия"),      QStringLiteral("Наталья"),
        QStringLiteral("Татьяна"),   QStringLiteral("Ирина"),     QStringLiteral("Диана"),
        QStringLiteral("Айгерим"),   QStringLiteral("Камила")};
    const QStringList fatherM = {
        QStringLiteral("Александрович"), QStringLiteral("Сергеевич"),  QStringLiteral("Иванович"),
        QStringLiteral("Андреевич"),     QStringLiteral("Дмитриевич"), QStringLiteral("Алексеевич"),
        QStringLiteral("Владимирович"),  QStringLiteral("Николаевич"), QStringLiteral("Михайлович"),
        QStringLiteral("Олегович"),      QStringLiteral("Викторович"), QStringLiteral("Петрович"),
        QStringLiteral("Юрьевич"),       QStringLiteral("Игоревич"),   QStringLiteral("Павлович"),
        QStringLiteral("Евгеньевич")};
    const QStringList fatherF = {
        QStringLiteral("Александровна"), QStringLiteral("Сергеевна"),  QStringLiteral("Ивановна"),
        QStringLiteral("Андреевна"),     QStringLiteral("Дмитриевна"), QStringLiteral("Алексеевна"),
        QStringLiteral("Владимировна"),  QStringLiteral("Николаевна"), QStringLiteral("Михайловна"),
        QStringLiteral("Олеговна"),      QStringLiteral("Викторовна"), QStringLiteral("Петровна"),
        QStringLiteral("Юрьевна"),       QStringLiteral("Игоревна"),   QStringLiteral("Павловна"),
        QStringLiteral("Евгеньевна")};

    // A linear congruential sequence gives every row its own, repeatable choices.
    QString s = QStringLiteral(R"SQL(execute block as
declare i integer = 1;
declare h bigint = 12345;
declare r integer;
declare fem integer;
declare sn integer;
declare fam varchar(50);
declare nam varchar(50);
declare sec varchar(50);
declare kurs integer;
declare dfrom date;
declare yearsum numeric(15,2);
begin
  while (i <= %1) do
  begin
    h = mod(h * 1103515245 + 12345, 2147483648);
    r = h / 256;
    fem = mod(r, 2);
    sn = mod(r / 2, %2);
    if (sn < %3) then
    begin
      fam = %4;
      if (fem = 1) then fam = fam || 'а';
      sec = iif(fem = 1, %5, %6);
    end
    else
    begin
      fam = %7;
      sec = null;
    end
    h = mod(h * 1103515245 + 12345, 2147483648);
    r = h / 256;
    nam = iif(fem = 1, %8, %9);
    kurs = iif(mod(r / 7, 17) = 0, null, 1 + mod(r / 7, 5));
    dfrom = dateadd(mod(r / 3, 6) year to date '2019-09-01');
    yearsum = 90000 + mod(r / 11, 60) * 1000;
    insert into TBL_STUDENTS (ID, FAMILY_STUDENT, NAME_STUDENT, SEC_NAME_STUDENT, BIRTH_DATE,
      DATA_DOGOVOR, NUM_DOGOVOR, FACULTY_ID, NUM_KURS, ID_OLD, LIVE_PAY, FIO_DOGOVOR, COUNTRY_ID,
      PAY_BY_PERIOD, DOGOVOR_FROM, DOGOVOR_TO, SUM_BY_YEAR, FULL_SUM_DOGOVOR, PAY_BY_MONTH, UUID)
    values (:i, :fam, :nam, :sec, dateadd(mod(:r / 13, 3650) day to date '1993-01-01'),
      dateadd(-mod(:r, 60) day to :dfrom),
      'Д-' || extract(year from :dfrom) || '/' || lpad(:i, 6, '0'),
      1 + mod(:r / 17, 6), :kurs, iif(mod(:i, 10) = 0, :i, null),
      iif(mod(:r / 19, 3) = 0, 1500, null), :fam || ' ' || :nam || coalesce(' ' || :sec, ''),
      decode(mod(:r / 23, 10), 0, 2, 1, 3, 2, 4, 3, 5, 4, 6, 5, 7, 6, 8, 7, 9, 1),
      mod(:r / 29, 2), :dfrom, dateadd(4 year to :dfrom), :yearsum, :yearsum * 4, :yearsum / 10,
      '{' || uuid_to_char(gen_uuid()) || '}');
    i = i + 1;
  end
end)SQL");
    // The single-value arg calls fill %1..%3, and the six-value call fills %4..%9 in order. %1 is
    // the count, %2 all 56 surnames and %3 the 48 inflected ones. Then come the inflected surname,
    // the female and male patronymics, the invariant surname, and the female and male names. With
    // sn = 50, which is not below 48, the invariant surname at 50 - 48 = 2 is taken and the
    // patronymic stays null.
    return s.arg(kStudents)
        .arg(inflected.size() + invariant.size())
        .arg(inflected.size())
        .arg(pick(QStringLiteral("sn"), inflected), pick(QStringLiteral("r / 5"), fatherF),
             pick(QStringLiteral("r / 5"), fatherM),
             pick(QStringLiteral("sn - %1").arg(inflected.size()), invariant),
             pick(QStringLiteral("r / 3"), female), pick(QStringLiteral("r / 3"), male));
}

// Builds one execute block for all payments, with %1 being kStudents and %2 kPayments. Student i
// pays once in each round rnd below m = mod(i * 37, 21), so 0..20 times: student 1 has m = 16 and
// pays in rounds 0..15. As 37 and 21 share no factor, m runs evenly through 0..20. Summed over
// students 1..100,000 it comes to 1,000,015, so the n < %2 test ends generation inside round 19 at
// exactly 1,000,000. Student 7's payment of round 3 is dated 3 * 75 + 7 = 232 days after
// 2019-09-01.
QString paymentsBlock()
{
    // Rounds of payments over all students (as they come in through the years), so one
    // student's payments are spread over the table; a student has 0..20 of them.
    return QStringLiteral(R"SQL(execute block as
declare n integer = 0;
declare rnd integer = 0;
declare i integer;
declare study numeric(15,2);
declare course numeric(15,4);
begin
  while (rnd <= 21 and n < %2) do
  begin
    i = 1;
    while (i <= %1 and n < %2) do
    begin
      if (rnd = 21 or mod(i * 37, 21) > rnd) then
      begin
        n = n + 1;
        study = 20000 + mod(n * 7, 40) * 500;
        course = iif(mod(n, 3) = 0, 1, 88.5 + mod(n, 500) / 100.0);
        insert into TBL_PAYS (ID, STUDENT_ID, DATA_PAY, PAY_IN_RUB, PAY_IN_EURO, PAY_IN_DOLLARS,
          STUDY_PAY, LIVE_PAY, SFULLKEY, KURS_BY_DAY, PAY_FROM_ID)
        values (:n, :i, dateadd(:rnd * 75 + mod(:i, 30) day to date '2019-09-01'),
          iif(mod(:n, 3) = 0, :study, null), iif(mod(:n, 3) = 1, :study / 95, null),
          iif(mod(:n, 3) = 2, :study / 90, null), :study, iif(mod(:n, 4) = 0, 1500, 0),
          'ПКО-' || :n, :course, mod(:n, 5));
      end
      i = i + 1;
    end
    rnd = rnd + 1;
  end
end)SQL")
        .arg(kStudents)
        .arg(kPayments);
}

// Fills the empty register BenchFixture makes, all in the fixture's one transaction, committed at
// the end. The lookup tables come first with ids from 1, since the student block draws FACULTY_ID
// 1..6 and COUNTRY_ID 1..9. Then the two blocks run, each timed.
void generate(const QString& path)
{
    BenchFixture fixture(path);
    Database& db = fixture.db;
    Transaction& tr = fixture.tr;
    const QStringList faculties = {
        QStringLiteral("Экономический"),         QStringLiteral("Юридический"),
        QStringLiteral("Медицинский"),           QStringLiteral("Филологический"),
        QStringLiteral("Инженерно-технический"), QStringLiteral("Исторический")};
    // Faculty ids follow the list's order: the first is 1.
    for (int i = 0; i < faculties.size(); ++i)
        fixture.exec(
            QStringLiteral("insert into TBL_FACULTIES (ID, NAME_FACULTY) values (%1, '%2')")
                .arg(i + 1)
                .arg(faculties[i]));
    const QStringList countries = {
        QStringLiteral("Россия"),     QStringLiteral("Казахстан"),    QStringLiteral("Беларусь"),
        QStringLiteral("Узбекистан"), QStringLiteral("Китай"),        QStringLiteral("Вьетнам"),
        QStringLiteral("Индия"),      QStringLiteral("Туркменистан"), QStringLiteral("Монголия")};
    for (int i = 0; i < countries.size(); ++i)
        fixture.exec(
            QStringLiteral("insert into TBL_COUNTRIES (ID, NAME_COUNTRY) values (%1, '%2')")
                .arg(i + 1)
                .arg(countries[i]));
    const QStringList sources = {QStringLiteral("Наличные"), QStringLiteral("Банковский перевод"),
                                 QStringLiteral("Спонсор"), QStringLiteral("Посольство")};
    for (int i = 0; i < sources.size(); ++i)
        fixture.exec(
            QStringLiteral("insert into TBL_PAYS_FROM (ID, NAME_PAY_FROM) values (%1, '%2')")
                .arg(i + 1)
                .arg(sources[i]));
    QElapsedTimer t;
    t.start();
    fixture.exec(studentsBlock());
    std::printf("  %d students: %.1f s\n", kStudents, msSince(t) / 1000);
    t.restart();
    fixture.exec(paymentsBlock());
    std::printf("  %d payments: %.1f s\n", kPayments, msSince(t) / 1000);
    // Brings each sequence up to the highest id the blocks inserted; the blocks set their ids
    // directly and never drew from the sequences.
    fixture.exec(
        QStringLiteral("alter sequence GEN_TBL_STUDENTS_ID restart with %1").arg(kStudents));
    fixture.exec(QStringLiteral("alter sequence GEN_TBL_PAYS_ID restart with %1").arg(kPayments));
    // Indices made on empty tables know nothing of their selectivity until told.
    SqlStatement idx;
    idx.setDatabase(&db);
    idx.setTransaction(&tr);
    idx.setSql(
        QStringLiteral("select trim(rdb$index_name) from rdb$indices where rdb$system_flag = 0"));
    QStringList names;
    // Names are collected and the cursor closed before any SET STATISTICS runs on the same
    // transaction.
    for (idx.execQuery(); !idx.eof(); idx.next())
        names << idx.value(0).toString();
    idx.close();
    for (const QString& name : names)
        fixture.exec(QStringLiteral("set statistics index %1").arg(name));
    // Commits, then disconnects, so the file is closed before ensureDatabase renames it.
    tr.commit();
    db.disconnect();
}

// Returns the register's path, generating it when it is missing or when --regenerate asks.
QString ensureDatabase(const Options& o)
{
    QDir().mkpath(o.folder);
    const QString path = QDir(o.folder).filePath(QStringLiteral("Selvora.FDB"));
    if (QFileInfo::exists(path) && !o.regenerate)
        return path;
    std::printf("Generating %s ...\n", qPrintable(path));
    std::fflush(stdout);
    // Made under another name first, so that a broken run leaves no half-filled cache.
    const QString part = path + QStringLiteral(".part");
    generate(part);
    // QFile::rename does not replace an existing file, so an old register is removed first.
    QFile::remove(path);
    if (!QFile::rename(part, path))
        throw DbError(QStringLiteral("Cannot rename %1 to %2").arg(part, path));
    return path;
}

// ---------------------------------------------------------------------------------------------
// The same statement as text for isql-fb

QString literal(const QVariant& v)
{
    // Null, or a parameter absent from the hash, gives NULL. Strings are quoted with inner quotes
    // doubled, so O'Neil becomes 'O''Neil'. Other values use their toString.
    if (v.isNull())
        return QStringLiteral("NULL");
    if (v.typeId() == QMetaType::QString)
        return QLatin1Char('\'') + v.toString().replace(QLatin1Char('\''), QStringLiteral("''")) +
               QLatin1Char('\'');
    return v.toString();
}

// Puts each parameter's value in place of its ":NAME".
QString withLiterals(const QString& sql, const QHash<QString, QVariant>& params)
{
    // Relies on ParsedSql giving the text with a '?' for each parameter and the names in that
    // order. A '?' inside a quoted string or quoted identifier is copied as it stands. A name
    // missing from params becomes NULL.
    const ParsedSql parsed = ParsedSql::parse(sql);
    QString out;
    int k = 0;
    QChar quote;
    for (const QChar c : parsed.sql) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            out += c;
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            quote = c;
            out += c;
        } else if (c == QLatin1Char('?')) {
            out += literal(params.value(parsed.names.value(k++)));
        } else {
            out += c;
        }
    }
    return out;
}

// A named condition joined to a select as the data module joins it: before the ORDER BY.
QString withCondition(const QString& select, const QString& condition)
{
    // Cuts at the last ORDER BY, since the loop keeps overwriting cut; with none, the condition
    // goes at the end. The text before the cut must end in a condition, as "and" is joined to it:
    // "… where A order by B" becomes "… where A", "and (C)", a blank line, then "order by B".
    static const QRegularExpression orderBy(QStringLiteral("\\border\\s+by\\b"),
                                            QRegularExpression::CaseInsensitiveOption);
    qsizetype cut = select.size();
    for (auto it = orderBy.globalMatch(select); it.hasNext();)
        cut = it.next().capturedStart();
    QString head = select.left(cut);
    while (!head.isEmpty() && head.back().isSpace())
        head.chop(1);
    return head + QStringLiteral("\nand (") + condition + QStringLiteral(")\n\n") + select.mid(cut);
}

// records stays -1 when the output has no "Records affected" line.
struct EngineRun
{
    double ms = NAN;
    qint64 records = -1;
};

// Runs one statement in a fresh isql-fb process and reads back its own elapsed time.
class Isql
{
  public:
    explicit Isql(const QString& dbPath) : m_dbPath(dbPath) {}

    // A rowCount above 0 adds SET ROWCOUNT, which stops isql-fb after that many rows. The script
    // is encoded in CP1251 to match the -ch WIN1251 connection charset, so non-ASCII literals
    // reach the engine as the program sends them. A run that lasts over 600,000 ms, ten minutes,
    // counts as failed.
    EngineRun run(const QString& sql, int rowCount = 0) const
    {
        QTemporaryFile script(QDir::tempPath() + QStringLiteral("/bench-XXXXXX.sql"));
        if (!script.open())
            throw DbError(QStringLiteral("Cannot write an isql script"));
        // SET COUNT ON makes isql-fb print the "Records affected" line that parse reads.
        QString text = QStringLiteral("SET STATS ON;\nSET COUNT ON;\n");
        if (rowCount > 0)
            text += QStringLiteral("SET ROWCOUNT %1;\n").arg(rowCount);
        text += sql + QStringLiteral(";\n");
        script.write(Cp1251::encode(text));
        script.close();

        // The statistics follow the rows on standard output; a file takes both.
        QTemporaryFile out(QDir::tempPath() + QStringLiteral("/bench-XXXXXX.out"));
        if (!out.open())
            throw DbError(QStringLiteral("Cannot write an isql output file"));
        // Closed at once, because only its name is needed, for the process's output. The file
        // lives until out goes out of scope, after parse has read it.
        out.close();
        const QString user = qEnvironmentVariable("ISC_USER", QStringLiteral("SYSDBA"));
        QProcess p;
        p.setStandardOutputFile(out.fileName());
        p.start(QStringLiteral("isql-fb"),
                {QStringLiteral("-q"), QStringLiteral("-ch"), QStringLiteral("WIN1251"),
                 QStringLiteral("-user"), user, QStringLiteral("-i"), script.fileName(), m_dbPath});
        // Standard output goes to the file, so the error text comes from standard error only.
        if (!p.waitForFinished(600000) || p.exitCode() != 0)
            throw DbError(QStringLiteral("isql-fb failed: ") +
                          QString::fromLocal8Bit(p.readAllStandardError()));
        return parse(out.fileName());
    }

  private:
    static EngineRun parse(const QString& file)
    {
        // Only the tail holds the statistics; the rows before it can be many megabytes.
        QFile f(file);
        f.open(QIODevice::ReadOnly);
        // Reads at most the last 4096 bytes; a shorter file is read from its start.
        f.seek(std::max<qint64>(0, f.size() - 4096));
        const QString tail = QString::fromLatin1(f.readAll());
        EngineRun r;
        static const QRegularExpression elapsed(QStringLiteral("Elapsed time\\s*=\\s*([0-9.]+)"));
        static const QRegularExpression records(QStringLiteral("Records affected:\\s*(\\d+)"));
        auto m = elapsed.match(tail);
        if (m.hasMatch())
            r.ms = m.captured(1).toDouble() * 1000;
        m = records.match(tail);
        if (m.hasMatch())
            r.records = m.captured(1).toLongLong();
        // No time means no figure, so the run fails and shows the last 800 characters of the
        // output.
        if (std::isnan(r.ms))
            throw DbError(QStringLiteral("isql-fb reported no elapsed time:\n") + tail.right(800));
        return r;
    }

    QString m_dbPath;
};

// ---------------------------------------------------------------------------------------------
// The program's side: the data module as the main window drives it

struct Memory
{
    qint64 rss = 0;
    qint64 heap = 0;

    // The second field of statm counts resident pages; with 4096-byte pages, 25,000 of them give
    // 102,400,000 bytes. heap is malloc's bytes in use from mallinfo2, which counts allocations,
    // not pages. rss stays 0 if statm cannot be read.
    static Memory now()
    {
        Memory m;
        QFile statm(QStringLiteral("/proc/self/statm"));
        if (statm.open(QIODevice::ReadOnly)) {
            const QList<QByteArray> parts = statm.readAll().split(' ');
            if (parts.size() > 1)
                m.rss = parts[1].toLongLong() * sysconf(_SC_PAGESIZE);
        }
        m.heap = qint64(mallinfo2().uordblks);
        return m;
    }
};

class ProgramSide
{
  public:
    // The constructor times start-up's first two steps, so each ProgramSide, made once per run,
    // gives one sample of each.
    explicit ProgramSide(const QString& folder) : m_md(std::make_unique<TmdData>(folder))
    {
        QElapsedTimer t;
        t.start();
        m_md->connectAndStart();
        connectMs = msSince(t);
        t.restart();
        m_md->openFilterLists();
        filterListsMs = msSince(t);
        m_model = new DatasetModel(m_md->SQLStudents, m_md.get());
    }

    // The choice lists the list's first open reads once per run (part of start-up).
    double openChoiceLists()
    {
        QElapsedTimer t;
        t.start();
        m_md->SQLFaculty->open();
        m_md->SQLCountry->open();
        m_md->SQLCourse->open();
        return msSince(t);
    }

    // The list closed and read again with a filter, as the main window does it.
    struct Requery
    {
        double close = 0;
        double open = 0; // until the rows of the grid's first screen have their texts
    };
    // The open time runs until the display texts of the first min(kVisibleRows, rowCount) rows
    // have been asked of the model in every column, so their formatting is counted.
    Requery requery(int faculty, const QString& findName)
    {
        Requery r;
        Dataset* ds = m_md->SQLStudents;
        QElapsedTimer t;
        t.start();
        ds->close();
        r.close = msSince(t);
        t.restart();
        StudentFilter filter;
        filter.faculty = faculty;
        filter.name = findName;
        m_md->openStudents(filter);
        const int rows = std::min(kVisibleRows, m_model->rowCount());
        for (int row = 0; row < rows; ++row) {
            for (int c = 0; c < m_model->columnCount(); ++c)
                m_model->data(m_model->index(row, c), Qt::DisplayRole);
        }
        r.open = msSince(t);
        return r;
    }

    // Bytes of one stored row of the list as the engine describes it.
    unsigned rowMessageLength() const
    {
        // Reads the size from the output description of the list's select, on a statement separate
        // from the open list.
        SqlStatement stmt;
        stmt.setDatabase(m_md->DB);
        stmt.setTransaction(m_md->Tr);
        stmt.setSql(m_md->SQLStudents->selectSql());
        return stmt.outputCodec().messageLength();
    }

    double fetchAll()
    {
        QElapsedTimer t;
        t.start();
        m_md->SQLStudents->fetchAll();
        return msSince(t);
    }

    int rows() const { return m_md->SQLStudents->recordCount(); }
    Dataset* students() const { return m_md->SQLStudents; }
    Dataset* pays() const { return m_md->SQLPays; }

    // Filled by the constructor; one sample per ProgramSide.
    double connectMs = 0;
    double filterListsMs = 0;

  private:
    std::unique_ptr<TmdData> m_md;
    DatasetModel* m_model; // owned by m_md
};

// ---------------------------------------------------------------------------------------------
// Report

struct Figure
{
    QString name;
    QString unit = QStringLiteral("ms");
    double program = NAN;
    double engine = NAN; // isql-fb's time for the same statement
    QString engineWhat;
    double maxRatio = NAN; // target as a multiple of the engine
    // An upper bound in unit. NaN in either target leaves it out of the check.
    double maxAbsolute = NAN;
    QString note;
    bool skipped = false;
};

QString number(double v, int decimals = 1)
{
    // NaN prints as a dash.
    return std::isnan(v) ? QStringLiteral("–") : QString::number(v, 'f', decimals);
}

void printTable(const std::vector<Figure>& figures, int runs)
{
    std::printf("\n| Figure | Program | isql-fb | Ratio | Target | Result |\n"
                "|---|---:|---:|---:|---|---|\n");
    for (const Figure& f : figures) {
        if (f.skipped) {
            std::printf("| %s | SKIPPED | | | %s | %s |\n", qPrintable(f.name),
                        qPrintable(f.engineWhat), qPrintable(f.note));
            continue;
        }
        // With no engine time, ratio is NaN, and a NaN ratio fails any ratio target, since every
        // comparison with NaN is false. Program 12 ms, engine 10 ms, targets 1.5× and 20 ms: the
        // target reads "≤ 1.5×, < 20 ms", the ratio 1.20× and the result ok.
        const double ratio = f.program / f.engine;
        QString target;
        bool ok = true;
        if (!std::isnan(f.maxRatio)) {
            target = QStringLiteral("≤ %1×").arg(f.maxRatio);
            ok = ok && ratio <= f.maxRatio;
        }
        if (!std::isnan(f.maxAbsolute)) {
            if (!target.isEmpty())
                target += QStringLiteral(", ");
            target += QStringLiteral("< %1 %2").arg(f.maxAbsolute).arg(f.unit);
            ok = ok && f.program < f.maxAbsolute;
        }
        if (target.isEmpty())
            target = QStringLiteral("(for reference)");
        // Milliseconds get one decimal; B/student gets none.
        const int dec = f.unit == QLatin1String("ms") ? 1 : 0;
        // A target starting with "(" is for reference only and gets no verdict.
        std::printf("| %s | %s %s | %s | %s | %s | %s |\n", qPrintable(f.name),
                    qPrintable(number(f.program, dec)), qPrintable(f.unit),
                    qPrintable(std::isnan(f.engine)
                                   ? QStringLiteral("–")
                                   : number(f.engine, dec) + QLatin1Char(' ') + f.unit),
                    qPrintable(std::isnan(ratio) ? QStringLiteral("–")
                                                 : number(ratio, 2) + QStringLiteral("×")),
                    qPrintable(target),
                    qPrintable(target.startsWith(QLatin1Char('(')) ? QString()
                               : ok                                ? QStringLiteral("ok")
                                                                   : QStringLiteral("MISSED")));
    }
    std::printf("\nTimes are medians of %d runs. isql-fb: its own \"Elapsed time\" (SET STATS ON), "
                "rows written to a file.\n",
                runs);
    // Notes are printed after the table, one per figure that has one.
    for (const Figure& f : figures) {
        if (!f.note.isEmpty() && !f.skipped)
            std::printf("- %s: %s\n", qPrintable(f.name), qPrintable(f.note));
    }
}

int run(const Options& o)
{
    const QString path = ensureDatabase(o);
    // Size in MiB (2^20 bytes), where bench_backup prints MB of 10^6.
    std::printf("Database: %s (%.0f MB)\n", qPrintable(path),
                double(QFileInfo(path).size()) / (1 << 20));
    QFile load(QStringLiteral("/proc/loadavg"));
    if (load.open(QIODevice::ReadOnly))
        std::printf("Load average at start: %s", load.readLine().constData());

    const QString select = QString::fromUtf8(Statements::kSQLStudentsSelect);
    // The name search as the data module joins it: the by-name condition placed before the
    // select's ORDER BY.
    const QString byName = withCondition(select, QString::fromUtf8(Statements::kByNameCondition));
    const QString pays = QString::fromUtf8(Statements::kSQLPaysSelect);
    // Without a name, FIND_NAME is absent, and withLiterals writes NULL for any :FIND_NAME left in
    // the text.
    auto params = [](int faculty, const QString& name) {
        QHash<QString, QVariant> p{{QStringLiteral("FACULTY_ID"), faculty},
                                   {QStringLiteral("COUNTRY_ID"), 0},
                                   {QStringLiteral("ID_COURSE"), -1}};
        if (!name.isEmpty())
            p.insert(QStringLiteral("FIND_NAME"), name);
        return p;
    };

    // The three statements isql-fb runs are made once, with their values written into the text,
    // since the script is plain text.
    const QString listSql = withLiterals(select, params(0, {}));
    const QString nameSql = withLiterals(byName, params(0, kNameFragment));
    const QString filterSql = withLiterals(select, params(kFilterFaculty, {}));
    const Isql isql(path);
    if (o.showSql) {
        for (const QString& sql : {listSql, nameSql, filterSql})
            std::printf("\n-- isql-fb runs:\n%s;\n", qPrintable(sql));
    }

    // Each run is a fresh connection, measured, detached (embedded mode lets one process at a
    // time open the file), then the engine's turn on the same statements: both sides see the
    // same machine load and start with a cold database cache.
    std::vector<double> connects, filterLists, lists, open, reopen, whole, closeWhole, payments,
        nameFirst, nameWhole, filter, heap;
    std::vector<double> eOpen, eWhole, ePays, eNameFirst, eNameWhole, eFilter;
    // Measured in the first run only: later runs can reuse pages already resident from earlier
    // ones, which would hide their growth.
    double rssPerRow = NAN;
    int listRows = 0, nameRows = 0, payRows = 0;
    qint64 engineListRows = -1, engineNameRows = -1;
    unsigned rowBytes = 0;
    for (int i = 0; i < o.runs; ++i) {
        // Kept outside the block so that isql-fb can ask for the same students' payments after the
        // program has disconnected.
        std::vector<int> payStudents;
        {
            // Destroyed at the end of this block, which releases the file before isql-fb opens it.
            ProgramSide prog(QFileInfo(path).absolutePath());
            connects.push_back(prog.connectMs);
            filterLists.push_back(prog.filterListsMs);
            // The same in every run; the last value is reported.
            rowBytes = prog.rowMessageLength();
            lists.push_back(prog.openChoiceLists());

            // The first requery in a fresh connection, so preparing its statements falls inside
            // the timed open.
            open.push_back(prog.requery(0, {}).open);
            const Memory before = Memory::now();
            const int fetchedBefore = prog.rows();
            // The memory snapshots sit right around fetchAll, so only its allocations count.
            const double rest = prog.fetchAll();
            const Memory after = Memory::now();
            whole.push_back(open.back() + rest);
            listRows = prog.rows();
            // Divided by the rows fetchAll read, not by all rows: if the open read 100 of 100,000
            // rows, the growth is divided by 99,900.
            heap.push_back(double(after.heap - before.heap) / (listRows - fetchedBefore));
            if (i == 0)
                rssPerRow = double(after.rss - before.rss) / (listRows - fetchedBefore);

            // Payments of a new current student, once the delay has passed.
            for (int k = 0; k < 3; ++k) {
                // Taken in qint64 and spread over the list: run 0 gives rows 1234, 38237 and
                // 75240. With 100,000 rows, run 1 starts at (3 × 37003 + 1234) mod 100,000 =
                // 12243.
                const int row = int((qint64(i * 3 + k) * 37003 + 1234) % listRows);
                prog.students()->setCurrentRow(row);
                QElapsedTimer t;
                t.start();
                // Only the sync is timed; moving the current row comes before the clock starts.
                prog.pays()->syncWithMaster();
                payments.push_back(msSince(t));
                payRows += prog.pays()->recordCount();
                // The id of the row just made current, for isql-fb's turn.
                payStudents.push_back(prog.students()->value(QStringLiteral("ID")).toInt());
            }

            // A requery after the whole list was read: its close is the cost of dropping a fully
            // fetched list, and its open is the reopen with statements already prepared.
            const ProgramSide::Requery again = prog.requery(0, {});
            closeWhole.push_back(again.close);
            reopen.push_back(again.open);

            // Name search, then all rows it finds; nameRows keeps the last run's count.
            nameFirst.push_back(prog.requery(0, kNameFragment).open);
            nameWhole.push_back(nameFirst.back() + prog.fetchAll());
            nameRows = prog.rows();

            filter.push_back(prog.requery(kFilterFaculty, {}).open);
        }

        // The engine's first screen is the unfiltered list cut at kScreenRows. The run after it
        // reads the whole list, whose record count the table's note sets beside listRows.
        eOpen.push_back(isql.run(listSql, kScreenRows).ms);
        EngineRun r = isql.run(listSql);
        eWhole.push_back(r.ms);
        engineListRows = r.records;
        // One engine run per student the program showed, with MAS_ID set to that student's id.
        for (int id : payStudents)
            ePays.push_back(isql.run(withLiterals(pays, {{QStringLiteral("MAS_ID"), id}})).ms);
        eNameFirst.push_back(isql.run(nameSql, kScreenRows).ms);
        r = isql.run(nameSql);
        eNameWhole.push_back(r.ms);
        engineNameRows = r.records;
        eFilter.push_back(isql.run(filterSql, kScreenRows).ms);
        std::printf("run %d of %d done\n", i + 1, o.runs);
        std::fflush(stdout);
    }

    std::vector<Figure> figures;
    // 14 figures are added below, so reserving 16 keeps every pointer that add returns valid while
    // more are pushed.
    figures.reserve(16);
    auto add = [&](const QString& name, double program, double engine, double maxRatio,
                   double maxAbsolute, const QString& note) {
        Figure f;
        f.name = name;
        f.program = program;
        f.engine = engine;
        f.maxRatio = maxRatio;
        f.maxAbsolute = maxAbsolute;
        f.note = note;
        figures.push_back(f);
        return &figures.back();
    };
    // Targets: at most 1.5 times isql-fb, and under 20 ms.
    add(QStringLiteral("Open the student list, first screen"), median(open), median(eOpen), 1.5, 20,
        QStringLiteral("first open in a fresh connection (statements prepared in it); the "
                       "program reads %1 rows, gives %2 grid rows their texts and opens the "
                       "first student's payments; isql-fb: SET ROWCOUNT %1")
            .arg(kScreenRows)
            .arg(kVisibleRows));
    add(QStringLiteral("Reopen the student list, first screen"), median(reopen), median(eOpen), 1.5,
        20, QStringLiteral("the same, statements already prepared (every later requery)"));
    add(QStringLiteral("Fetch the whole list"), median(whole), median(eWhole), 1.3, NAN,
        QStringLiteral("%1 rows (isql-fb: %2); open + fetchAll").arg(listRows).arg(engineListRows));
    add(QStringLiteral("Payments of a new current student"), median(payments), median(ePays), NAN,
        5,
        QStringLiteral("after the 300 ms delay (syncWithMaster); %1 students, %2 payments")
            .arg(payments.size())
            .arg(payRows));

    // ---- START-UP ------------------------------------------------------------------------
    // From the creation of the main window (after the program's fixed 1000 ms wait) until it is
    // shown with its list: the windows made in start-up order, as app/main.cpp makes them.
    std::vector<double> startUps;
    // Each run makes all windows anew through AppWindows and destroys them at the end of the
    // iteration. processEvents handles the events of the show before the clock is read.
    for (int run = 0; run < o.runs; ++run) {
        QElapsedTimer clock;
        clock.start();
        AppWindows windows(o.folder, QStringLiteral("BENCH"));
        windows.main()->show();
        QCoreApplication::processEvents();
        startUps.push_back(double(clock.nsecsElapsed()) / 1e6);
        // An empty list is reported on standard error; its time is still kept.
        if (windows.data()->SQLStudents->recordCount() == 0)
            std::fprintf(stderr, "start-up: the list came up empty\n");
    }
    add(QStringLiteral("Start-up until the main window shows its list"), median(startUps), NAN, NAN,
        300,
        QStringLiteral("beyond the fixed 1000 ms wait; main window, dialogs and report module "
                       "made, shown, list and first payments read"));
    // --------------------------------------------------------------------------------------

    Figure* mem =
        add(QStringLiteral("Memory of the whole list (heap)"), median(heap), NAN, NAN, 1024,
            QStringLiteral("malloc in-use bytes before/after fetchAll; one row as the "
                           "engine sends it: %1 bytes")
                .arg(rowBytes));
    // Set after add, which gives every figure "ms".
    mem->unit = QStringLiteral("B/student");
    mem = add(QStringLiteral("Memory of the whole list (RSS)"), rssPerRow, NAN, NAN, 1024,
              QStringLiteral("resident set before/after the first fetchAll of the process"));
    mem->unit = QStringLiteral("B/student");
    add(QStringLiteral("Name search \"%1\", whole result").arg(kNameFragment), median(nameWhole),
        median(eNameWhole), 1.3, NAN,
        QStringLiteral("%1 rows (isql-fb: %2); open + fetchAll").arg(nameRows).arg(engineNameRows));
    add(QStringLiteral("Name search \"%1\", first screen").arg(kNameFragment), median(nameFirst),
        median(eNameFirst), 1.5, NAN, QString());
    add(QStringLiteral("Filter change (faculty %1), first screen").arg(kFilterFaculty),
        median(filter), median(eFilter), 1.5, NAN, QString());
    add(QStringLiteral("Close a fully fetched list"), median(closeWhole), NAN, NAN, NAN,
        QStringLiteral("first step of a requery after the whole list was read"));
    // Parts of start-up, for the figure above once it is measured.
    add(QStringLiteral("Start-up part: connect, start the transaction"), median(connects), NAN, NAN,
        NAN, QString());
    add(QStringLiteral("Start-up part: open the three filter lists"), median(filterLists), NAN, NAN,
        NAN, QString());
    add(QStringLiteral("Start-up part: open the three choice lists"), median(lists), NAN, NAN, NAN,
        QStringLiteral("faculties, countries, years: on the list's first open"));

    printTable(figures, o.runs);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    // With neither a platform set nor a display, Qt's offscreen platform lets QApplication and the
    // windows be made without a screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Any DbError that reaches here ends the bench with its message and exit code 1.
    try {
        return run(parseOptions(app.arguments()));
    } catch (const DbError& e) {
        std::fprintf(stderr, "bench_datalayer: %s\n", qPrintable(e.message()));
        return 1;
    }
}
