// The about box: what a clerk reads out to the office's IT, and that Enter closes it.
#include "DialogDriver.h"
#include "dialogs/TfrmAbout.h"

#include <QLabel>
#include <QRegularExpression>
#include <QTest>

using DialogDriver::execWith;
using DialogDriver::pressKey;

class TstAbout : public QObject
{
    Q_OBJECT

  private slots:
    void showsWhatItIsGiven_data();
    void showsWhatItIsGiven();
};

void TstAbout::showsWhatItIsGiven_data()
{
    QTest::addColumn<QString>("database");
    QTest::addColumn<QString>("folder");
    QTest::newRow("package") << QStringLiteral("/var/lib/selvora/Selvora.FDB")
                             << QStringLiteral("/var/lib/selvora");
    QTest::newRow("server") << QStringLiteral("fb.office.local/3051:/srv/db/Selvora.FDB")
                            << QStringLiteral("/home/клерк/Прием оплат");
    QTest::newRow("markup-like text is shown as it is")
        << QStringLiteral("<b>x</b>.fdb") << QStringLiteral("/tmp/a&b");
}

void TstAbout::showsWhatItIsGiven()
{
    QFETCH(QString, database);
    QFETCH(QString, folder);
    QTest::failOnWarning(QRegularExpression(QStringLiteral("^QFont")));
    TfrmAbout about(QStringLiteral("Прием оплат"), QStringLiteral("1.0.0.2"), database, folder);
    QCOMPARE(about.objectName(), QStringLiteral("frmAbout"));
    QCOMPARE(about.windowTitle(), QStringLiteral("О программе"));
    const QList<QPair<QString, QString>> shown = {
        {QStringLiteral("lblProgram"), QStringLiteral("Прием оплат")},
        {QStringLiteral("lblVersion"), QStringLiteral("1.0.0.2")},
        {QStringLiteral("lblDatabase"), database},
        {QStringLiteral("lblDataFolder"), folder}};
    for (const auto& [name, text] : shown) {
        auto* label = about.findChild<QLabel*>(name);
        QVERIFY2(label, qPrintable(name));
        QCOMPARE(label->text(), text);
        QCOMPARE(label->textFormat(), Qt::PlainText);
        // The paths can be copied into a message to the IT person.
        QVERIFY(label->textInteractionFlags() & Qt::TextSelectableByMouse);
    }
    const int result = execWith(&about, [](QWidget* modal) { pressKey(modal, Qt::Key_Return); });
    QCOMPARE(result, int(QDialog::Accepted));
}

QTEST_MAIN(TstAbout)
#include "tst_about.moc"
