/*
 * Tests the LogFile message handler: while a LogFile object lives, messages are appended to a log
 * file in the given folder as timestamped lines with type and category, and are still passed on to
 * the handler installed before it. The tests send messages through logExpected, which also tells
 * QtTest to expect them, then read the file back. They cover the line format for several types and
 * categories, appending to an existing file and stopping once the object is destroyed, and folders
 * where the file cannot be made.
 */
#include "app/LogFile.h"
#include "platform/core/DbLog.h"
#include "update/UpdateLog.h"

#include <QtTest>

namespace {

// Returns no lines when the file cannot be opened; empty lines, including the one after the final
// newline, are dropped.
QStringList fileLines(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// Sends a message the way the program's code does, and tells QtTest to expect it: so the
// message must also reach the handler that was installed before the log file's.
void logExpected(QtMsgType type, const QLoggingCategory& category, const QString& text)
{
    QTest::ignoreMessage(type, qPrintable(text));
    // The logger carries the category's name, so the written line shows it after the type.
    const QMessageLogger logger(__FILE__, __LINE__, Q_FUNC_INFO, category.categoryName());
    switch (type) {
    case QtInfoMsg:
        logger.info("%s", qUtf8Printable(text));
        break;
    case QtCriticalMsg:
        logger.critical("%s", qUtf8Printable(text));
        break;
    // Any type other than info and critical is sent as a warning.
    default:
        logger.warning("%s", qUtf8Printable(text));
        break;
    }
}

// Matches a date and time to the second, the form of the log's timestamps.
const QString Stamp = QStringLiteral(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d)");

} // namespace

class TestLogFile : public QObject
{
    Q_OBJECT

  private slots:
    void writesTimestampedLine_data();
    void writesTimestampedLine();
    void appendsAndStopsWhenGone();
    void unwritableFolderOnlyPassesOn_data();
    void unwritableFolderOnlyPassesOn();
};

void TestLogFile::writesTimestampedLine_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("category");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("rest");

    QTest::newRow("update warning")
        << int(QtWarningMsg) << "update"
        << "GET http://update.example:80/x: no answer"
        << "warning selvora.update: GET http://update.example:80/x: no answer";
    QTest::newRow("update info") << int(QtInfoMsg) << "update"
                                 << "version 1.0.0.3 installed"
                                 << "info selvora.update: version 1.0.0.3 installed";
    QTest::newRow("database critical, Russian text kept")
        << int(QtCriticalMsg) << "db"
        << "нет соединения с officehost"
        << "critical selvora.db: нет соединения с officehost";
    QTest::newRow("message without a category") << int(QtWarningMsg) << "default"
                                                << "plain warning"
                                                << "warning default: plain warning";
}

void TestLogFile::writesTimestampedLine()
{
    QFETCH(int, type);
    QFETCH(QString, category);
    QFETCH(QString, text);
    QFETCH(QString, rest);

    QTemporaryDir folder;
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    {
        // The inner block ends the LogFile before the file is read back.
        LogFile log(folder.path());
        QVERIFY(log.isOpen());
        QCOMPARE(log.path(), folder.filePath("Selvora.log"));
        const QLoggingCategory& cat = category == "update" ? lcUpdate()
                                      : category == "db"   ? lcDb()
                                                           : *QLoggingCategory::defaultCategory();
        logExpected(QtMsgType(type), cat, text);
    }
    const QDateTime after = QDateTime::currentDateTime().addSecs(1);

    const QStringList lines = fileLines(folder.filePath("Selvora.log"));
    QCOMPARE(lines.size(), 1);
    // The line must be exactly a stamp, a space and the expected type, category and text; escaping
    // keeps characters in the text from acting as pattern syntax.
    const QRegularExpression pattern("^(" + Stamp + ") " + QRegularExpression::escape(rest) + "$");
    const QRegularExpressionMatch match = pattern.match(lines[0]);
    QVERIFY2(match.hasMatch(), qPrintable(lines[0]));
    const QDateTime stamp = QDateTime::fromString(match.captured(1), "yyyy-MM-dd HH:mm:ss");
    // before is cut to whole seconds because the stamp has none; with before one second early and
    // after one second late, a second boundary crossed during the test still passes.
    QVERIFY2(stamp >= before.addMSecs(-before.time().msec()) && stamp <= after,
             qPrintable(match.captured(1)));
}

void TestLogFile::appendsAndStopsWhenGone()
{
    QTemporaryDir folder;
    const QString path = folder.filePath("Selvora.log");
    {
        QFile earlier(path);
        QVERIFY(earlier.open(QIODevice::WriteOnly));
        // A line already in the file must survive, so LogFile has to append rather than overwrite.
        earlier.write("2026-01-01 00:00:00 warning selvora.db: from an earlier run\n");
    }
    {
        LogFile log(folder.path());
        logExpected(QtWarningMsg, lcDb(), "first run");
    }
    // Once the log file is gone the handler it replaced is back, and nothing reaches the file.
    logExpected(QtWarningMsg, lcDb(), "between runs");
    {
        LogFile log(folder.path());
        logExpected(QtWarningMsg, lcUpdate(), "second run");
    }

    const QStringList lines = fileLines(path);
    // Three lines: the earlier one and one from each run; the message sent between runs must not
    // appear.
    QCOMPARE(lines.size(), 3);
    QCOMPARE(lines[0], "2026-01-01 00:00:00 warning selvora.db: from an earlier run");
    QVERIFY2(lines[1].endsWith(" warning selvora.db: first run"), qPrintable(lines[1]));
    QVERIFY2(lines[2].endsWith(" warning selvora.update: second run"), qPrintable(lines[2]));
}

void TestLogFile::unwritableFolderOnlyPassesOn_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("blocker");

    // Made unwritable by what stands in the way, which holds even for root.
    QTest::newRow("folder is missing, a file in its parent's place") << "file/sub"
                                                                     << "file";
    QTest::newRow("folder is a file") << "file"
                                      << "file";
    QTest::newRow("the log's name is taken by a folder") << "."
                                                         << "Selvora.log/";
}

void TestLogFile::unwritableFolderOnlyPassesOn()
{
    QFETCH(QString, folder);
    QFETCH(QString, blocker);

    QTemporaryDir root;
    // A trailing slash means the blocker is a folder; otherwise an empty file is created in its
    // place.
    if (blocker.endsWith('/')) {
        QVERIFY(QDir(root.path()).mkpath(blocker));
    } else {
        QFile file(root.filePath(blocker));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    // The root's entries are recorded so the test can check afterwards that LogFile created
    // nothing.
    const QStringList before = QDir(root.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);

    {
        LogFile log(root.filePath(folder));
        QVERIFY(!log.isOpen());
        // These messages must still reach QtTest's handler, or the ignoreMessage expectations fail
        // the test.
        logExpected(QtWarningMsg, lcUpdate(), "still reaches stderr");
        logExpected(QtCriticalMsg, lcDb(), "and again");
    }
    QCOMPARE(QDir(root.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
}

QTEST_GUILESS_MAIN(TestLogFile)
#include "tst_logfile.moc"
