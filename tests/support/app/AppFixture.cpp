#include "AppFixture.h"

#include "app/TfrmMain.h"
#include "dialogs/TfrmEditPay.h"
#include "dialogs/TfrmStudentData.h"
#include "grid/TfrmEditTableProperties.h"
#include "grid/TfrmListActions.h"
#include "print/TDataPrint.h"

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QTest>
#include <QTimer>

AppFixture::AppFixture(const QString& dir, const QString& compName)
{
    main = new TfrmMain(dir, compName);
    card = new TfrmStudentData(main->data(), main);
    pay = new TfrmEditPay(main->data(), main);
    props = new TfrmEditTableProperties(main);
    actions = new TfrmListActions(main);
    props->setListActions(actions);
    print = new TDataPrint(main);
    main->setStudentCard(card);
    main->setPayDialog(pay);
    main->setTableProperties(props);
    main->setDataPrint(print);
}

AppFixture::~AppFixture()
{
    delete main;
}

TmdData* AppFixture::md() const
{
    return main->data();
}

void AppFixture::show()
{
    main->resize(1200, 800);
    main->show();
    QCoreApplication::processEvents();
}

bool AppFixture::close()
{
    const bool closed = main->close();
    QCoreApplication::processEvents();
    return closed;
}

void onNextModal(std::function<void(QWidget*)> f)
{
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, f] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal)
            return;
        timer->stop();
        timer->deleteLater();
        f(modal);
        // A check that failed inside f must not leave the dialog waiting forever.
        if (auto* dlg = qobject_cast<QDialog*>(modal); dlg && dlg->isVisible())
            dlg->reject();
    });
    timer->start();
}

void typeText(QWidget* w, const QString& text)
{
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &release);
    }
}
