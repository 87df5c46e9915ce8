#include "SelvoraVersion.h"
#include "app/AppWindows.h"
#include "app/DataLocation.h"
#include "app/LogFile.h"
#include "app/SelvoraApplication.h"
#include "app/ShutdownSignals.h"
#include "app/TfrmMain.h"
#include "platform/core/EngineLock.h"

#include <QFile>
#include <QFont>
#include <QGuiApplication>
#include <QIcon>
#include <QLibraryInfo>
#include <QLocale>
#include <QScreen>
#include <QThread>
#include <QTranslator>

#include <cstdio>
#include <cstring>

namespace {

QIcon programIcon()
{
    QIcon icon;
    for (int size : {16, 32, 48, 64, 128, 256})
        icon.addFile(QStringLiteral(":/icons/selvora-%1.png").arg(size), QSize(size, size));
    return icon;
}

} // namespace

int main(int argc, char** argv)
{
    // Answered before anything else, without a display.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("Selvora %s\n", kSelvoraVersion);
            return 0;
        }
    }
    // The program waits a second before doing anything else.
    QThread::msleep(1000);
    SelvoraApplication app(argc, argv);
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    // Qt's own buttons and dialogs (Да/Нет, the print dialog) speak Russian too.
    auto* qtTranslation = new QTranslator(&app);
    if (qtTranslation->load(QLocale(), QStringLiteral("qtbase"), QStringLiteral("_"),
                            QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(qtTranslation);
    // The windows are laid out for Tahoma; its nearest metric match here is Arial's clone.
    QFont::insertSubstitutions(QStringLiteral("Tahoma"),
                               {QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")});
    QCoreApplication::setApplicationName(QStringLiteral("Прием оплат"));
    // The icon lives in the app library; a static library's resources are registered by hand.
    Q_INIT_RESOURCE(icons);
    QApplication::setWindowIcon(programIcon());

    const DataLocation data = DataLocation::forThisProgram();
    // The copy an update starts finds the same folder, whatever its working folder.
    if (data.separate())
        qputenv(DataLocation::variable(), QFile::encodeName(data.folder()));
    // Before the engine is first loaded: everyone who opens the database shares its lock folder.
    EngineLock::setUp(data.folder());
    // Failed connections and updates leave a line in the data folder for the office's IT.
    const LogFile log(data.folder());

    // From here on a log-out or SIGTERM ends the run cleanly, the start-up included.
    auto* shutdown = new ShutdownSignals(&app);
    AppWindows windows(data.folder(), QString(), shutdown);
    if (windows.shutDownWhileStarting() || windows.endedAtLogin())
        return 0;
    TfrmMain* frmMain = windows.main();
    frmMain->setAttribute(Qt::WA_DeleteOnClose);

    // Without a window manager "maximized" means nothing; fill the screen all the same.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        frmMain->setGeometry(screen->availableGeometry());
    frmMain->showMaximized();
    return app.exec();
}
