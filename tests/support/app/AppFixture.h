#pragma once

#include "TestDb.h"
#include "app/AppWindows.h"

#include <QString>
#include <functional>
#include <memory>

class QWidget;

// The program's windows made as the program makes them, over a test database folder, with
// short names for the tests.
class AppFixture
{
  public:
    explicit AppFixture(const QString& dir, const QString& compName = QStringLiteral("PC-TEST"));
    ~AppFixture();

    std::unique_ptr<AppWindows> windows;
    TfrmMain* main = nullptr;
    TfrmStudentData* card = nullptr;
    TfrmEditPay* pay = nullptr;
    TfrmEditTableProperties* props = nullptr;
    TfrmListActions* actions = nullptr;
    TDataPrint* print = nullptr;
    TmdData* md() const;

    void show();
    // Closes the main window as the user would; true when it closed.
    bool close();
};

// Runs f on the next modal dialog that opens (from inside its event loop).
void onNextModal(std::function<void(QWidget*)> f);
// Types text into the focused widget one key event per character.
void typeText(QWidget* w, const QString& text);
