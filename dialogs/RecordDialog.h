#pragma once

#include <QDialog>

class QPushButton;

// What the two record dialogs share: a fixed-size window in the program's dialog font,
// centred on the screen when shown, with OK (default, Enter) and Cancel (Esc) buttons.
// Closing the window by its title bar gives the Cancel result, as Esc does.
class RecordDialog : public QDialog
{
    Q_OBJECT
  public:
    // The font of the dialogs: Tahoma 8 pt, that is 11 pixels high.
    static QFont dialogFont();

  protected:
    RecordDialog(const QString& name, const QString& caption, const QSize& clientSize,
                 QWidget* parent);

    QPushButton* makeOkButton(const QString& name, const QRect& geometry);
    QPushButton* makeCancelButton(const QString& name, const QRect& geometry);
    // Reports a failure of a show or close step without letting it into the event loop.
    void reportFailure(const QString& message);

    void showEvent(QShowEvent* event) override;
};
