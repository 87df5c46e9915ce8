#include "app/AppWindows.h"
#include "app/LogFile.h"
#include "app/SelvoraApplication.h"
#include "app/ShutdownSignals.h"
#include "app/TfrmMain.h"

#include <QFont>
#include <QGuiApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QScreen>
#include <QThread>
#include <QTranslator>

int main(int argc, char** argv)
{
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
    // Failed connections and updates leave a line beside the program for the office's IT.
    const LogFile log(QCoreApplication::applicationDirPath());

    AppWindows windows(QCoreApplication::applicationDirPath());
    TfrmMain* frmMain = windows.main();
    frmMain->setAttribute(Qt::WA_DeleteOnClose);
    auto* shutdown = new ShutdownSignals(&app);
    QObject::connect(shutdown, &ShutdownSignals::requested, frmMain, &TfrmMain::closeForShutdown);

    // Without a window manager "maximized" means nothing; fill the screen all the same.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        frmMain->setGeometry(screen->availableGeometry());
    frmMain->showMaximized();
    return app.exec();
}
