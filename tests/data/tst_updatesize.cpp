/*
 * Checks that the MaxSize setting saved through TmdData caps the unpacked size of a downloaded
 * program build. A loopback HTTP server answers the version list request and serves a zip holding
 * a signed build padded past 2 MB, and UpdateProgram runs against an executable in a temporary
 * folder. Each data row pairs a MaxSize value with whether the new build must end up installed.
 */
#include "../update/LoopbackHttpServer.h"
#include "../update/UpdateFixtures.h"

#include "data/TmdData.h"

#include <QtTest>

using namespace UpdateFixtures;

// The size setting of the parameters file reaches the update: in megabytes, with the default in
// place of a value that is no size.
class TstUpdateSize : public QObject
{
    Q_OBJECT

  private slots:
    void maxSizeSettingLimitsTheBuild_data();
    void maxSizeSettingLimitsTheBuild();
};

void TstUpdateSize::maxSizeSettingLimitsTheBuild_data()
{
    QTest::addColumn<QString>("maxSize");
    QTest::addColumn<bool>("installed");
    QTest::newRow("1 MB: a 2 MB build is refused") << "1" << false;
    QTest::newRow("3 MB: the build installs") << "3" << true;
    // A value that is no number and the value 0 both fall back to the default cap, which admits
    // the 2 MB build.
    QTest::newRow("not a number: the default lets it in") << "a lot" << true;
    QTest::newRow("0: the default lets it in") << "0" << true;
}

void TstUpdateSize::maxSizeSettingLimitsTheBuild()
{
    QFETCH(QString, maxSize);
    QFETCH(bool, installed);

    const KeyPair keys = KeyPair::generate();
    const QByteArray oldBuild = scriptBuild("old");
    // Compresses to a few kilobytes: only the unpacked size goes past the smaller cap.
    const QByteArray newBuild = scriptBuild("new") + QByteArray(2 * 1024 * 1024, '#');

    LoopbackHttpServer server;
    server.setReply("/client_scripts/version_selv/update_exe.php?operation=VersionList",
                    HttpReply{200, "selvora=1.0.0.3\r\n"});
    server.setReply(
        "/client_scripts/version_selv/"
        "update_exe.php?operation=getUpdate&exeName=Selvora&newVer=1.0.0.3.zip",
        HttpReply{200, makeZip({{"Selvora", newBuild}, {"Selvora.sig", keys.sign(newBuild)}})});

    QTemporaryDir folder;
    const QString executable = folder.filePath("Selvora");
    writeExecutable(executable, oldBuild);
    TmdData md(folder.path());
    // Host, port and public key point the update at the loopback server and the test's own signing
    // key.
    md.SaveParam("Update", "Host", "127.0.0.1");
    md.SaveParam("Update", "Port", QString::number(QUrl(server.baseUrl()).port()));
    md.SaveParam("Update", "PublicKey", keys.publicText());
    md.SaveParam("Update", "MaxSize", maxSize);
    md.setExecutablePath(executable);

    QCOMPARE(md.UpdateProgram(), installed);
    // Both requests are made even when the build is refused, so the cap is applied after the
    // download.
    QCOMPARE(server.targets().size(), 2);
    // A refused build leaves the old executable as it was.
    QCOMPARE(readAll(executable), installed ? newBuild : oldBuild);
}

QTEST_GUILESS_MAIN(TstUpdateSize)
#include "tst_updatesize.moc"
