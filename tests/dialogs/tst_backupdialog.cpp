/*
 * Drives the backup window over the demo TestDb in two ways. One is the static TfrmBackup::run,
 * which asks a chooser for the target file, shows the window and reports the outcome in a message
 * box; the other is a TfrmBackup built directly. The chooser hook and the scripted message box
 * answers are static state, so cleanup resets both after each test function. Tests script the box
 * answer before calling run, so the result box closes without a user.
 */
#include "DialogDriver.h"
#include "TestDb.h"
#include "db/DatabaseCreator.h"
#include "dialogs/TfrmBackup.h"
#include "platform/core/BackupService.h"
#include "platform/widgets/MessageBoxes.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

// The "Резервная копия" window: progress while the backup runs, Cancel leaves no file, the
// result is told in a message box.
class TstBackupDialog : public QObject
{
    Q_OBJECT
  private slots:
    void initTestCase();
    void cleanup();
    void showsProgressAndTellsWhereTheFileIs();
    void cancelLeavesNoFile();
    void failureIsARussianMessage_data();
    void failureIsARussianMessage();
    void givingUpTheFileChoiceDoesNothing();

  private:
    // One demo database shared by all tests, checked valid once in initTestCase.
    std::unique_ptr<TestDb> m_db;
};

void TstBackupDialog::initTestCase()
{
    m_db = std::make_unique<TestDb>(true);
    QVERIFY(m_db->isValid());
}

void TstBackupDialog::cleanup()
{
    TfrmBackup::setFileChooser({});
    MessageBoxes::clearAnswers();
}

void TstBackupDialog::showsProgressAndTellsWhereTheFileIs()
{
    QTemporaryDir dir;
    const QString suggested = QDir(dir.path()).filePath(QStringLiteral("backups/Selvora.fbk"));
    const QString chosen = QDir(dir.path()).filePath(QStringLiteral("backups/моя копия"));
    QString offered;
    TfrmBackup::setFileChooser([&](QWidget*, const QString& s) {
        offered = s;
        return chosen;
    });
    QList<int> values;
    QString title;
    QString objectName;
    // The window is found when it shows, and its bar watched while the backup runs.
    QTimer::singleShot(0, [&] {
        auto* w = qobject_cast<TfrmBackup*>(QApplication::activeModalWidget());
        if (!w)
            return;
        title = w->windowTitle();
        objectName = w->objectName();
        connect(w->pbBackup, &QProgressBar::valueChanged, [&](int v) { values << v; });
    });
    MessageBoxes::setNextAnswer(QMessageBox::Ok);
    QVERIFY(TfrmBackup::run(nullptr, m_db->path(), DatabaseCreator::defaultParams(), suggested));
    QCOMPARE(offered, suggested);
    QCOMPARE(title, QStringLiteral("Резервная копия"));
    QCOMPARE(objectName, QStringLiteral("frmBackup"));
    // A name without an extension gets the backup's.
    const QString file = chosen + QStringLiteral(".fbk");
    QVERIFY(QFileInfo(file).size() > 0);
    QVERIFY(!values.isEmpty());
    QCOMPARE(values.last(), 1000);
    const MessageBoxRequest box = MessageBoxes::lastRequest();
    QCOMPARE(box.caption, QStringLiteral("Резервная копия"));
    QVERIFY2(box.text.contains(QStringLiteral("сохранена")) && box.text.contains(file),
             qPrintable(box.text));
    // The written file must also pass BackupService's own verification with the default
    // parameters.
    BackupService(DatabaseCreator::defaultParams()).verify(file);
}

void TstBackupDialog::cancelLeavesNoFile()
{
    QTemporaryDir dir;
    const QString file = QDir(dir.path()).filePath(QStringLiteral("c.fbk"));
    TfrmBackup dialog(m_db->path(), DatabaseCreator::defaultParams(), file);
    int reports = 0;
    // Cancel is pressed while the backup runs: the window still answers.
    connect(&dialog, &TfrmBackup::progressed, &dialog, [&] {
        if (++reports == 1)
            QTest::mouseClick(dialog.btnBackupCancel, Qt::LeftButton);
    });
    // The lambda does nothing: the run ends by itself through the Cancel click.
    const int result = DialogDriver::execWith(&dialog, [](QWidget*) {});
    QCOMPARE(result, int(QDialog::Rejected));
    QVERIFY(reports > 0);
    QVERIFY(dialog.cancelled());
    QVERIFY(!dialog.succeeded());
    QCOMPARE(dialog.errorText(), QStringLiteral("Резервное копирование отменено."));
    // Hidden entries are listed too, showing that no partial or temporary file is left behind.
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList());
}

void TstBackupDialog::failureIsARussianMessage_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("database");
    QTest::addColumn<QString>("says");
    // Two failure causes: a target in a folder that does not exist and a database file that is not
    // there. Each message starts with the same sentence and then names its cause.
    QTest::newRow("folder missing")
        << QStringLiteral("missing/x.fbk") << QString() << QStringLiteral("Папки");
    QTest::newRow("database missing")
        << QStringLiteral("x.fbk") << QStringLiteral("none.fdb") << QStringLiteral("не найден");
}

void TstBackupDialog::failureIsARussianMessage()
{
    QFETCH(QString, target);
    QFETCH(QString, database);
    QFETCH(QString, says);
    QTemporaryDir dir;
    TfrmBackup::setFileChooser(
        [&](QWidget*, const QString&) { return QDir(dir.path()).filePath(target); });
    MessageBoxes::setNextAnswer(QMessageBox::Ok);
    const QString db = database.isEmpty() ? m_db->path() : QDir(dir.path()).filePath(database);
    QVERIFY(!TfrmBackup::run(nullptr, db, DatabaseCreator::defaultParams(), QString()));
    const MessageBoxRequest box = MessageBoxes::lastRequest();
    QVERIFY2(box.text.startsWith(QStringLiteral("Не удалось сделать резервную копию.")),
             qPrintable(box.text));
    QVERIFY2(box.text.contains(says), qPrintable(box.text));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
}

void TstBackupDialog::givingUpTheFileChoiceDoesNothing()
{
    // An empty answer stands for the user giving up: run returns false and shows no message box at
    // all, which the unchanged request count proves.
    TfrmBackup::setFileChooser([](QWidget*, const QString&) { return QString(); });
    const int boxes = MessageBoxes::requestCount();
    QVERIFY(!TfrmBackup::run(nullptr, m_db->path(), DatabaseCreator::defaultParams(),
                             QStringLiteral("/tmp/x.fbk")));
    QCOMPARE(MessageBoxes::requestCount(), boxes);
}

QTEST_MAIN(TstBackupDialog)
#include "tst_backupdialog.moc"
