/*
 * Drives the user-administration window TfrmUsers over a test database. Each new account is
 * entered through the modal UserAccountDialog, which answerAccountDialog fills and confirms from a
 * zero-delay timer queued before the button click that opens it. One test adds three accounts with
 * random-suffixed names, changes a role, disables and re-enables an account and checks that the
 * SYSDBA row cannot be changed. The other checks that refused entries keep the dialog open and add
 * no row. Every name handed out by made() is recorded and dropped in cleanupTestCase.
 */
#include "SecurityDatabase.h"
#include "TestDb.h"

#include "data/Accounts.h"
#include "db/DatabaseCreator.h"
#include "dialogs/TfrmUsers.h"
#include "dialogs/UserAccountDialog.h"
#include "platform/core/DbError.h"
#include "platform/widgets/MessageBoxes.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTableWidget>
#include <QTimer>
#include <QtTest>

#include <functional>

namespace {

// Fills the account window a button opens, then presses its OK; the window's state after that
// is handed to check (still open: a refusal kept it; closed: nullptr).
void answerAccountDialog(const std::function<void(UserAccountDialog*)>& fill,
                         const std::function<void(UserAccountDialog*)>& check = {})
{
    // The timer fires inside the modal loop that the next button click starts, so it must be
    // queued before that click.
    QTimer::singleShot(0, [fill, check] {
        auto* dlg = qobject_cast<UserAccountDialog*>(QApplication::activeModalWidget());
        // A failing QVERIFY here returns only from the lambda; the failure is still recorded.
        QVERIFY(dlg);
        fill(dlg);
        // The dialog checks the entry on OK and stays visible when it refuses, which is what check
        // is told.
        dlg->findChild<QPushButton*>(QStringLiteral("btnUserOk"))->click();
        if (check)
            check(dlg->isVisible() ? dlg : nullptr);
        // A dialog still open is rejected, so the modal call in the test returns and the test goes
        // on.
        if (dlg->isVisible())
            dlg->reject();
    });
}

// Compares whole texts in column 0; -1 when no row has that name. Every row needs an item in
// column 0.
int rowOf(QTableWidget* grid, const QString& name)
{
    for (int row = 0; row < grid->rowCount(); ++row)
        if (grid->item(row, 0)->text() == name)
            return row;
    return -1;
}

} // namespace

class tst_users : public QObject
{
    Q_OBJECT
  private slots:
    void initTestCase();
    void cleanupTestCase();
    void addChangeRoleAndDisableShowInTheGrid();
    void refusalsKeepTheEntryOpen_data();
    void refusalsKeepTheEntryOpen();

  private:
    QString made(const char* stem);

    std::unique_ptr<TestDb> m_db;
    // Names handed out by made(), dropped in cleanupTestCase.
    QStringList m_made;
};

void tst_users::initTestCase()
{
    m_db = std::make_unique<TestDb>(true);
    QVERIFY(m_db->isValid());
    // On a local database the engine's security database must be ready first; otherwise the whole
    // test case is skipped.
    if (!m_db->onServer() && !waitForSecurityDatabase(m_db->path()))
        QSKIP("a Firebird server on this computer holds its security database");
}

void tst_users::cleanupTestCase()
{
    // Each made name is dropped; a DbError means the account never existed and is ignored.
    for (const QString& name : m_made) {
        try {
            m_db->exec(QStringLiteral("DROP USER %1").arg(name));
        } catch (const DbError&) {
            // Refused ones were never made.
        }
    }
}

QString tst_users::made(const char* stem)
{
    // Stem, underscore, then a random value below 2^24 as six zero-padded hex digits, all
    // upper-cased: made("kassa") can give "KASSA_0A3F1C".
    const QString name =
        QStringLiteral("%1_%2")
            .arg(QLatin1String(stem))
            .arg(QRandomGenerator::global()->bounded(1u << 24), 6, 16, QLatin1Char('0'))
            .toUpper();
    // Recorded before any use, so cleanup also tries names whose creation failed.
    m_made << name;
    return name;
}

void tst_users::addChangeRoleAndDisableShowInTheGrid()
{
    TfrmUsers w(Accounts(m_db->path(), DatabaseCreator::defaultParams()));
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));

    // One account per role; the loop index is also the role index.
    const QStringList names{made("kassa"), made("buh"), made("admin")};
    for (int i = 0; i < names.size(); ++i) {
        answerAccountDialog([&, i](UserAccountDialog* dlg) {
            // The name is typed in lower case while rowOf looks for the upper-case form, so the
            // grid is expected to list it upper-cased.
            dlg->edtUserName->setText(names[i].toLower());
            // The quote, semicolon and comment marker in the password must not break the account
            // statement.
            dlg->edtUserPassword->setText(QStringLiteral("pw'1;--"));
            dlg->edtUserPassword2->setText(QStringLiteral("pw'1;--"));
            // Index 0, 1 and 2 become Кассир, Бухгалтер and Администратор, as the checks after the
            // loop show.
            dlg->cbUserRole->setCurrentIndex(i);
        });
        w.btnUserAdd->click();
        const int row = rowOf(w.tblUsers, names[i]);
        QVERIFY2(row >= 0, qPrintable(names[i]));
        // The newly added account becomes the current row.
        QCOMPARE(w.tblUsers->currentRow(), row);
        // Column 2 says whether the account is enabled; a new account is.
        QCOMPARE(w.tblUsers->item(row, 2)->text(), QStringLiteral("да"));
    }
    QCOMPARE(w.tblUsers->item(rowOf(w.tblUsers, names[0]), 1)->text(), QStringLiteral("Кассир"));
    QCOMPARE(w.tblUsers->item(rowOf(w.tblUsers, names[1]), 1)->text(), QStringLiteral("Бухгалтер"));
    QCOMPARE(w.tblUsers->item(rowOf(w.tblUsers, names[2]), 1)->text(),
             QStringLiteral("Администратор"));

    // The clerk becomes an accountant.
    w.tblUsers->selectRow(rowOf(w.tblUsers, names[0]));
    // The dialog opens on the account's current role before it is changed.
    answerAccountDialog([](UserAccountDialog* dlg) {
        QCOMPARE(dlg->cbUserRole->currentText(), QStringLiteral("Кассир"));
        dlg->cbUserRole->setCurrentIndex(1);
    });
    w.btnUserRole->click();
    QCOMPARE(w.tblUsers->item(rowOf(w.tblUsers, names[0]), 1)->text(), QStringLiteral("Бухгалтер"));

    // Disabled, then enabled again; the button says which it does.
    w.tblUsers->selectRow(rowOf(w.tblUsers, names[1]));
    QCOMPARE(w.btnUserDisable->text(), QStringLiteral("Отключить"));
    w.btnUserDisable->click();
    QCOMPARE(w.tblUsers->item(rowOf(w.tblUsers, names[1]), 2)->text(), QStringLiteral("нет"));
    // The changed account stays selected after the grid is refreshed.
    QCOMPARE(w.tblUsers->currentRow(), rowOf(w.tblUsers, names[1]));
    QCOMPARE(w.btnUserDisable->text(), QStringLiteral("Включить"));

    // When set, the window is saved there while the account is disabled.
    const QString screenshot = qEnvironmentVariable("SELVORA_USERS_SCREENSHOT");
    if (!screenshot.isEmpty())
        QVERIFY(w.grab().save(screenshot));

    w.btnUserDisable->click();
    QCOMPARE(w.tblUsers->item(rowOf(w.tblUsers, names[1]), 2)->text(), QStringLiteral("да"));

    // The engine's administrator is the server's business.
    const int sysdba = rowOf(w.tblUsers, QStringLiteral("SYSDBA"));
    QVERIFY(sysdba >= 0);
    w.tblUsers->selectRow(sysdba);
    // With SYSDBA selected, role and disable buttons are off.
    QVERIFY(!w.btnUserRole->isEnabled());
    QVERIFY(!w.btnUserDisable->isEnabled());
}

// Each row is an entry that must be refused; box or label says where the refusal is expected, the
// other is empty.
void tst_users::refusalsKeepTheEntryOpen_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("password2");
    // The message box (the program's refusal or the engine's), or the label under the fields.
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("label");
    // Passwords that differ are refused under the fields; no message box is raised.
    QTest::newRow("passwords differ") << "svt_differ"
                                      << "other" << QString() << "Пароли не совпадают";
    // A quote in the name is refused with a box that mentions the user name.
    QTest::newRow("name with a quote") << "svt'x"
                                       << "same"
                                       << "Имя пользователя" << QString();
    QTest::newRow("name with a statement") << "x; drop table TBL_PAYS; --"
                                           << "same"
                                           << "Имя пользователя" << QString();
}

void tst_users::refusalsKeepTheEntryOpen()
{
    QFETCH(QString, name);
    QFETCH(QString, password2);
    QFETCH(QString, box);
    QFETCH(QString, label);
    TfrmUsers w(Accounts(m_db->path(), DatabaseCreator::defaultParams()));
    // Row and box counts are taken first to show the refusal adds no row and raises one box.
    const int rows = w.tblUsers->rowCount();
    const int boxes = MessageBoxes::requestCount();
    // An answer is queued only when a box is expected; an unanswered box would block the test.
    if (!box.isEmpty())
        MessageBoxes::setNextAnswer(QMessageBox::Ok);
    bool keptOpen = false;
    answerAccountDialog(
        [&](UserAccountDialog* dlg) {
            dlg->edtUserName->setText(name);
            dlg->edtUserPassword->setText(QStringLiteral("same"));
            dlg->edtUserPassword2->setText(password2);
        },
        [&](UserAccountDialog* dlg) {
            // Set only from check, so it stays false if the dialog never came up.
            keptOpen = dlg != nullptr;
            if (dlg && !label.isEmpty())
                QVERIFY(dlg->lblUserError->text().contains(label));
            if (dlg)
                QCOMPARE(dlg->edtUserName->text(), name);
        });
    w.btnUserAdd->click();
    QVERIFY(keptOpen);
    if (!box.isEmpty()) {
        QCOMPARE(MessageBoxes::requestCount(), boxes + 1);
        QVERIFY(MessageBoxes::lastRequest().text.contains(box));
    }
    // The refused account was not added.
    QCOMPARE(w.tblUsers->rowCount(), rows);
}

QTEST_MAIN(tst_users)
#include "tst_users.moc"
