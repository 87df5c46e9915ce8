/*
 * Data-driven test of FilterCaption::text, which joins the faculty, course and country chosen in a
 * filter into one caption line. Each row gives the three box texts and the expected line. The rows
 * show that "all" placeholders, null and blank values drop their part, that the parts are joined
 * by "; " with only the first label capitalised, that inner runs of spaces collapse to one, and
 * that a line with nothing chosen reads "Все студенты".
 */
#include "print/FilterCaption.h"

#include <QtTest>

class TestFilterCaption : public QObject
{
    Q_OBJECT

  private slots:
    void namesWhatIsFiltered_data();
    void namesWhatIsFiltered();
};

void TestFilterCaption::namesWhatIsFiltered_data()
{
    QTest::addColumn<QString>("faculty");
    QTest::addColumn<QString>("course");
    QTest::addColumn<QString>("country");
    QTest::addColumn<QString>("line");
    const QString allFaculties = QStringLiteral("<Все факультеты>");
    const QString allCourses = QStringLiteral("<Все курсы>");
    const QString allCountries = QStringLiteral("<Все страны>");
    QTest::newRow("faculty and course")
        << QStringLiteral("Медицинский") << QStringLiteral("3") << allCountries
        << QStringLiteral("Факультет: Медицинский; курс: 3");
    QTest::newRow("all three") << QStringLiteral("Медицинский") << QStringLiteral("3")
                               << QStringLiteral("Казахстан")
                               << QStringLiteral(
                                      "Факультет: Медицинский; курс: 3; страна: Казахстан");
    // The course is the first part shown here, so its label takes the capital letter; a null
    // country counts as not chosen.
    QTest::newRow("course first, capitalised")
        << allFaculties << QStringLiteral("1") << QString() << QStringLiteral("Курс: 1");
    QTest::newRow("country alone")
        << allFaculties << allCourses << QStringLiteral("Индия") << QStringLiteral("Страна: Индия");
    QTest::newRow("nothing filtered")
        << allFaculties << allCourses << allCountries << QStringLiteral("Все студенты");
    // Null and whitespace-only texts are treated like the placeholders, so the line falls back to
    // "Все студенты".
    QTest::newRow("boxes showing nothing")
        << QString() << QStringLiteral("  ") << QString() << QStringLiteral("Все студенты");
    QTest::newRow("spaces in a name tidied")
        << QStringLiteral("  Лечебное   дело ") << allCourses << allCountries
        << QStringLiteral("Факультет: Лечебное дело");
    // Only the exact placeholder text is dropped; a real name that starts with "Все" is kept as a
    // faculty.
    QTest::newRow("a name that merely mentions all")
        << QStringLiteral("Все науки") << allCourses << allCountries
        << QStringLiteral("Факультет: Все науки");
}

void TestFilterCaption::namesWhatIsFiltered()
{
    QFETCH(QString, faculty);
    QFETCH(QString, course);
    QFETCH(QString, country);
    QFETCH(QString, line);
    QCOMPARE(FilterCaption::text(faculty, course, country), line);
}

QTEST_GUILESS_MAIN(TestFilterCaption)
#include "tst_filtercaption.moc"
