/*
 * Drives the update button end to end against a loopback HTTP server that answers two requests: a
 * version list, and a zip holding a new build with its signature. The signature is made with a key
 * pair generated for this run. The app is pointed at that server and key through saved Update
 * parameters, and the message box answer is queued before the click. The checks cover the text
 * shown, the replaced executable, the dropped database connection and the marker the started build
 * writes.
 */
#include "../update/LoopbackHttpServer.h"
#include "../update/UpdateFixtures.h"

#include "AppFixture.h"
#include "TestDb.h"
#include "app/TfrmMain.h"
#include "data/TmdData.h"
#include "platform/core/Database.h"
#include "platform/widgets/MessageBoxes.h"

#include <QDir>
#include <QPushButton>
#include <QTest>
#include <QUrl>

using namespace UpdateFixtures;

// "Обновить программу" with a server that offers a signed build: the build is installed, the
// user is told so, the database is let go and the new build is started.
class TstUpdateButton : public QObject
{
    Q_OBJECT
  private slots:
    void installedBuildIsToldAndStarted();
};

void TstUpdateButton::installedBuildIsToldAndStarted()
{
    // A fresh key pair each run, so the build is accepted only because its signature matches the
    // public key saved below.
    const KeyPair keys = KeyPair::generate();
    const QByteArray newBuild = scriptBuild("new");
    LoopbackHttpServer server;
    server.setReply("/client_scripts/version_selv/update_exe.php?operation=VersionList",
                    HttpReply{200, "selvora=1.0.0.3\r\n"});
    server.setReply(
        "/client_scripts/version_selv/"
        "update_exe.php?operation=getUpdate&exeName=Selvora&newVer=1.0.0.3.zip",
        HttpReply{200, makeZip({{"Selvora", newBuild}, {"Selvora.sig", keys.sign(newBuild)}})});

    TestDb db(false);
    const QString executable = QDir(db.dir()).filePath("Selvora");
    writeExecutable(executable, scriptBuild("old"));
    AppFixture app(db.dir());
    app.show();
    app.md()->SaveParam("Update", "Host", "127.0.0.1");
    // Only the port of the loopback server's base URL is saved; the host goes in its own parameter
    // above.
    app.md()->SaveParam("Update", "Port", QString::number(QUrl(server.baseUrl()).port()));
    app.md()->SaveParam("Update", "PublicKey", keys.publicText());
    // The old build is written where the update will replace it, so the file contents below tell
    // which build is in place.
    app.md()->setExecutablePath(executable);

    // Queued before the click, because the message is shown while the click is being handled.
    MessageBoxes::setNextAnswer(QMessageBox::Ok);
    app.main->sBitBtn1->click();

    QCOMPARE(MessageBoxes::lastRequest().text,
             QStringLiteral("Установлена версия 1.0.0.3, программа будет перезапущена."));
    QCOMPARE(readAll(executable), newBuild);
    QVERIFY(!app.md()->DB->connected());
    // Polled, because the started build writes its marker on its own some time after the click
    // returns.
    QTRY_COMPARE(readAll(QDir(db.dir()).filePath("started")), QByteArray("new\n"));
}

QTEST_MAIN(TstUpdateButton)
#include "tst_updatebutton.moc"
