/*
 * Builds the program's windows through AppWindows and keeps short pointers to them, with helpers
 * for answering modal dialogs and typing. The member initializers read their pointers from
 * windows, so windows has to stay declared before them. show and close process pending events, so
 * their effects are visible when they return.
 */
#include "AppFixture.h"

#include "app/AppWindows.h"
#include "app/TfrmMain.h"

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QTest>
#include <QTimer>

AppFixture::AppFixture(const QString& dir, const QString& compName)
    : windows(std::make_unique<AppWindows>(dir, compName)), main(windows->main()),
      card(windows->studentCard()), pay(windows->payDialog()), props(windows->tableProperties()),
      actions(windows->listActions()), print(windows->dataPrint())
{
}

AppFixture::~AppFixture() = default;

TmdData* AppFixture::md() const
{
    return windows->data();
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
    // Polls every 10 ms, with no time limit, until a modal widget appears.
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
        // Key code 0 with the character as the event's text, so the widget gets the character from
        // the text alone; the events go straight to w.
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &release);
    }
}
