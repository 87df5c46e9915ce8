/*
 * Builds and caches a bench database of generated students and payments, with one folder for each
 * student count. ensure() reuses the cached file when its stored schema version matches the
 * program's. Otherwise generate() writes a new file under a ".part" name, ensure() renames it into
 * place and deletes the folder's .ini files. generate() fills the lookup tables, the students and
 * the payments through BenchFixture with set-based EXECUTE BLOCKs. It then runs P_PAY_SUMS_FOLD,
 * restarts the sequences and refreshes index statistics, and last reopens the file with forced
 * writes on.
 */
#include "ScreenFixture.h"

#include "BenchFixture.h"
#include "db/DatabaseCreator.h"
#include "db/SchemaUpgrade.h"
#include "platform/core/DbError.h"
#include "platform/core/SqlStatement.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStringList>
#include <cstdio>

namespace {

// Everyday Russian names. The list order (first name, patronymic, birth date) ties often: 30
// first names, 24 patronymics and 400 birth days make about 290,000 keys.
const QStringList kSurnames{
    "Иванов",  "Смирнов", "Кузнецов", "Попов",       "Васильев", "Петров",    "Соколов", "Михайлов",
    "Новиков", "Федоров", "Морозов",  "Волков",      "Алексеев", "Лебедев",   "Семенов", "Егоров",
    "Павлов",  "Козлов",  "Степанов", "Николаев",    "Орлов",    "Андреев",   "Макаров", "Никитин",
    "Захаров", "Зайцев",  "Соловьев", "Борисов",     "Яковлев",  "Григорьев", "Романов", "Воробьев",
    "Сергеев", "Кузьмин", "Фролов",   "Александров", "Дмитриев", "Королев",   "Гусев",   "Киселев"};
// Fifteen names each for men and women; the parity of h picks the list, and mod(h / 5, 15) picks
// the name.
const QStringList kMaleNames{"Александр", "Дмитрий", "Максим", "Сергей", "Андрей",
                             "Алексей",   "Артем",   "Илья",   "Кирилл", "Михаил",
                             "Никита",    "Матвей",  "Роман",  "Егор",   "Тимур"};
const QStringList kFemaleNames{"Анастасия", "Мария",  "Анна",    "Виктория", "Екатерина",
                               "Наталья",   "Марина", "Полина",  "Дарья",    "Алина",
                               "Ксения",    "Ольга",  "Татьяна", "Елена",    "Софья"};
// Fathers' names become patronymics through a suffix: "Иванов" gives "Иванович", or "Ивановна" for
// a woman.
const QStringList kFathers{"Александров", "Дмитриев", "Сергеев", "Андреев",
                           "Алексеев",    "Михайлов", "Иванов",  "Владимиров",
                           "Николаев",    "Викторов", "Петров",  "Юрьев"};

// decode(expr, 0, 'a', 1, 'b', ...) over a list.
QString pick(const QString& expr, const QStringList& list, const QString& suffix = QString())
{
    // Builds a CASE-like decode with the list index as the key: pick("x", {"A", "B"}) gives
    // "decode(x, 0, 'A', 1, 'B')". Any suffix is appended to every entry inside its quotes.
    QString s = QStringLiteral("decode(%1").arg(expr);
    for (int i = 0; i < list.size(); ++i)
        s += QStringLiteral(", %1, '%2%3'").arg(i).arg(list[i], suffix);
    return s + QLatin1Char(')');
}

} // namespace

// Only stores the settings; nothing on disk is touched until ensure().
ScreenFixture::ScreenFixture(const QString& cacheFolder, int students)
    : m_cache(cacheFolder), m_students(students)
{
}

QString ScreenFixture::defaultCache()
{
    // A non-empty SELVORA_BENCH_CACHE overrides the default folder under the home directory.
    const QString env = qEnvironmentVariable("SELVORA_BENCH_CACHE");
    if (!env.isEmpty())
        return env;
    return QDir::home().filePath(QStringLiteral(".cache/selvora-bench"));
}

QString ScreenFixture::folder() const
{
    // Each student count has its own subfolder, so runs of different sizes keep separate caches:
    // 50000 students give "students-50000/Selvora.FDB".
    return QDir(m_cache).filePath(QStringLiteral("students-%1").arg(m_students));
}

QString ScreenFixture::databasePath() const
{
    return QDir(folder()).filePath(QStringLiteral("Selvora.FDB"));
}

bool ScreenFixture::current() const
{
    // A missing file counts as stale without a connection being opened.
    if (!QFileInfo::exists(databasePath()))
        return false;
    Database db;
    db.setDatabaseName(databasePath());
    db.setParams(DatabaseCreator::defaultParams());
    db.connect();
    const int version = SchemaUpgrade::storedVersion(db);
    db.disconnect();
    // A file of another schema (an older or a newer copy of the program made it) is made
    // again, so that no index of another version helps or hinders the list.
    return version == SchemaUpgrade::currentVersion();
}

QString ScreenFixture::ensure(bool regenerate)
{
    // Made first, so that both the check and the generation can write into the folder.
    QDir().mkpath(folder());
    // regenerate skips the version check and always builds a new file.
    if (!regenerate && current())
        return folder();
    std::printf("Generating %d students in %s ...\n", m_students, qPrintable(folder()));
    std::fflush(stdout);
    // Made under another name first, so that a broken run leaves no half-filled cache.
    const QString part = databasePath() + QStringLiteral(".part");
    generate(part);
    // QFile::rename does not overwrite, so the old file is removed first. A rename failure throws
    // and leaves the ".part" file behind.
    QFile::remove(databasePath());
    if (!QFile::rename(part, databasePath()))
        throw DbError(QStringLiteral("Cannot rename %1 to %2").arg(part, databasePath()));
    // A parameters file of an earlier run would name a student of the former file.
    for (const QString& f : QDir(folder()).entryList({QStringLiteral("*.ini")}, QDir::Files))
        QFile::remove(QDir(folder()).filePath(f));
    return folder();
}

void ScreenFixture::generate(const QString& path) const
{
    // One timer covers the whole run, so each printed time is the total so far, not the time of
    // that step.
    QElapsedTimer t;
    t.start();
    {
        // The fixture lives in this block, so its connection and transaction are gone before the
        // file is reopened below.
        BenchFixture fixture(path);
        const QStringList faculties{
            "Экономический",         "Юридический",  "Медицинский",           "Филологический",
            "Инженерно-технический", "Исторический", "Физико-математический", "Химический"};
        // Faculty IDs run 1 to 8 in list order; each student gets 1 + mod(h / 17, 8), which always
        // falls in that range.
        for (int i = 0; i < faculties.size(); ++i)
            fixture.exec(
                QStringLiteral("insert into TBL_FACULTIES (ID, NAME_FACULTY) values (%1, '%2')")
                    .arg(i + 1)
                    .arg(faculties[i]));
        const QStringList countries{"Россия",  "Казахстан",    "Беларусь", "Узбекистан", "Китай",
                                    "Вьетнам", "Туркменистан", "Индия",    "Монголия"};
        // Country IDs 1 to 9 match the 1 + mod(h / 29, 9) given to each student.
        for (int i = 0; i < countries.size(); ++i)
            fixture.exec(
                QStringLiteral("insert into TBL_COUNTRIES (ID, NAME_COUNTRY) values (%1, '%2')")
                    .arg(i + 1)
                    .arg(countries[i]));
        const QStringList sources{"Наличные", "Банковский перевод", "Спонсор", "Посольство"};
        for (int i = 0; i < sources.size(); ++i)
            fixture.exec(
                QStringLiteral("insert into TBL_PAYS_FROM (ID, NAME_PAY_FROM) values (%1, '%2')")
                    .arg(i + 1)
                    .arg(sources[i]));
        // Every other student a woman: surname, first name and patronymic agree. Years of study
        // 1-5 with every 13th empty; the key order is unrelated to the list order.
        const QString female = QStringLiteral("mod(:h, 2) = 1");
        // The whole student table is filled by one EXECUTE BLOCK. h is a scrambled value of i, and
        // each column takes h over a different divisor. An odd h makes a woman: the surname gains
        // 'а' ("Иванова"), the first name comes from the female list and the patronymic ends in
        // 'на'. LIVE_PAY is 1500 when h is a multiple of 3. SUM_BY_YEAR is one of 180000 to 240000
        // in steps of 10000. Birth dates fall on 9-day steps from 1996-01-01.
        const QString sql =
            QStringLiteral(R"SQL(execute block as
declare i integer = 1;
declare h bigint;
begin
  while (i <= %1) do
  begin
    h = mod(cast(:i as bigint) * 2654435761, 4294967291);
    insert into TBL_STUDENTS (ID, FAMILY_STUDENT, NAME_STUDENT, SEC_NAME_STUDENT, BIRTH_DATE,
      DATA_DOGOVOR, NUM_DOGOVOR, FACULTY_ID, NUM_KURS, COUNTRY_ID, LIVE_PAY, PAY_BY_PERIOD,
      SUM_BY_YEAR)
    values (:i,
      %2 || iif(%3, 'а', ''),
      iif(%3, %4, %5),
      iif(mod(:h / 7, 23) = 0, null, %6 || iif(%3, 'на', 'ич')),
      dateadd(mod(:h / 11, 400) * 9 day to date '1996-01-01'),
      dateadd(mod(:h / 13, 2000) day to date '2019-06-01'),
      'Д-' || :i,
      1 + mod(:h / 17, 8), iif(mod(:h / 19, 13) = 0, null, 1 + mod(:h / 23, 5)),
      1 + mod(:h / 29, 9), iif(mod(:h, 3) = 0, 1500, 0), 1, 180000 + mod(:h, 7) * 10000);
    i = i + 1;
  end
end)SQL")
                .arg(m_students)
                .arg(pick(QStringLiteral("mod(:h / 3, %1)").arg(kSurnames.size()), kSurnames),
                     female,
                     pick(QStringLiteral("mod(:h / 5, %1)").arg(kFemaleNames.size()), kFemaleNames),
                     pick(QStringLiteral("mod(:h / 5, %1)").arg(kMaleNames.size()), kMaleNames),
                     pick(QStringLiteral("mod(:h / 31, %1)").arg(kFathers.size()), kFathers));
        // Runs as one statement, so the commit comes only after all students are inserted.
        fixture.exec(sql);
        std::printf("  %d students: %.1f s\n", m_students, double(t.elapsed()) / 1000);
        std::fflush(stdout);
        // The payment count is the student count times paymentsPerStudent().
        const int payments = m_students * paymentsPerStudent();
        // Payments go round the students in turn: with 1000 students, payments 1, 1001 and 2001
        // all belong to student 1. Dates rise with n and are spread evenly over 2922 days.
        // STUDY_PAY runs from 500 to 2450 in steps of 50, and every fourth payment has 150 for
        // living.
        fixture.exec(QStringLiteral(R"SQL(execute block as
declare n integer = 1;
begin
  while (n <= %1) do
  begin
    insert into TBL_PAYS (ID, STUDENT_ID, DATA_PAY, STUDY_PAY, LIVE_PAY, KURS_BY_DAY, PAY_FROM_ID)
    values (:n, 1 + mod(:n - 1, %2), dateadd(:n * 2922 / %1 day to date '2019-01-01'),
      500 + mod(:n, 40) * 50, iif(mod(:n, 4) = 0, 150, 0), 60 + mod(:n, 400) / 10.0,
      mod(:n, 5));
    n = n + 1;
  end
end)SQL")
                         .arg(payments)
                         .arg(m_students));
        std::printf("  %d payments: %.1f s\n", payments, double(t.elapsed()) / 1000);
        std::fflush(stdout);
        // Runs after all payments exist, and in the same transaction.
        fixture.exec(QStringLiteral("execute procedure P_PAY_SUMS_FOLD"));
        // The inserts gave explicit IDs and left the sequences untouched, so the sequences are set
        // from the generated counts here.
        fixture.exec(
            QStringLiteral("alter sequence GEN_TBL_STUDENTS_ID restart with %1").arg(m_students));
        fixture.exec(
            QStringLiteral("alter sequence GEN_TBL_PAYS_ID restart with %1").arg(payments));
        // Indexes made on empty tables know nothing of their selectivity until told.
        SqlStatement idx;
        idx.setDatabase(&fixture.db);
        idx.setTransaction(&fixture.tr);
        // Only user indexes; trim() drops the padding of the system table's fixed-width names
        // before they go into a statement.
        idx.setSql(QStringLiteral(
            "select trim(rdb$index_name) from rdb$indices where rdb$system_flag = 0"));
        QStringList names;
        // All names are read and the cursor is closed before any SET STATISTICS runs in the same
        // transaction.
        for (idx.execQuery(); !idx.eof(); idx.next())
            names << idx.value(0).toString();
        idx.close();
        for (const QString& name : names)
            fixture.exec(QStringLiteral("set statistics index %1").arg(name));
        // exec only commits with retaining; this commit ends the transaction before the
        // disconnect.
        fixture.tr.commit();
        fixture.db.disconnect();
    }
    // Filled without forced writes; kept as the program ships its files.
    Database db;
    db.setDatabaseName(path);
    // Attaching with force_write=1 turns forced writes on for the file, so a bare connect and
    // disconnect is enough.
    db.setParams(DatabaseCreator::defaultParams() << QStringLiteral("force_write=1"));
    db.connect();
    db.disconnect();
    std::printf("  done: %.1f s\n", double(t.elapsed()) / 1000);
    std::fflush(stdout);
}
