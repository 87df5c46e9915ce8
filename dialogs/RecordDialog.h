#pragma once

#include <QDialog>
#include <functional>

class DataSource;
class DbError;
class QPushButton;

// What the two record dialogs share: a fixed-size window in the program's dialog font,
// centred on the screen when shown, with OK (default, Enter) and Cancel (Esc) buttons.
// Closing the window by its title bar gives the Cancel result, as Esc does. OK does not close
// the window while an editor holds input that is no value of its field (an impossible date, a
// number out of range): the caller would post the row without it; nor while checkRecord()
// finds a problem.
class RecordDialog : public QDialog
{
    Q_OBJECT
  public:
    // The font of the dialogs: Tahoma 8 pt, that is 11 pixels high.
    static QFont dialogFont();

    void accept() override;

    // Runs on OK once the row passes its checks; the dialog closes only when it returns true
    // (a failed save keeps everything typed for another try). None: OK just closes.
    void setSaveStep(std::function<bool()> step) { m_saveStep = std::move(step); }

  protected:
    RecordDialog(const QString& name, const QString& caption, const QSize& clientSize,
                 QWidget* parent);

    // A data-aware editor bound to field of source, with its caption on its left.
    template <typename T>
    T* editor(const QString& name, DataSource* source, const QString& field, const QString& caption,
              const QRect& geometry)
    {
        T* e = new T(this);
        e->setObjectName(name);
        e->setGeometry(geometry);
        e->setDataSource(source);
        e->setDataField(field);
        e->setLabelText(caption);
        return e;
    }

    // A rule of the row that what the editors hold breaks: the editor to correct and why.
    struct Problem
    {
        QWidget* editor = nullptr;
        QString message;
    };
    // Checked by OK once every editor holds a value; a problem keeps the dialog open with
    // everything typed, marks its editor and says what to correct.
    virtual Problem checkRecord() const { return {}; }

    QPushButton* makeOkButton(const QString& name, const QRect& geometry);
    QPushButton* makeCancelButton(const QString& name, const QRect& geometry);
    // Reports a failure of a show or close step without letting it into the event loop.
    void reportFailure(const QString& message);
    void reportFailure(const DbError& error);

    void showEvent(QShowEvent* event) override;

  private:
    void markProblem(QWidget* editor);

    std::function<bool()> m_saveStep;
};
