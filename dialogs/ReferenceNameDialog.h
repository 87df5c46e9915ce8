#pragma once

#include <QDialog>
#include <functional>

class QLabel;
class QLineEdit;

// Asks for the name of a reference list row. OK hands the typed text to the submit function;
// the window closes only when that returns true, so a refused name stays there to be
// corrected.
class ReferenceNameDialog : public QDialog
{
    Q_OBJECT
  public:
    ReferenceNameDialog(const QString& caption, const QString& label, const QString& text,
                        QWidget* parent);

    void setSubmit(std::function<bool(const QString&)> submit) { m_submit = std::move(submit); }
    QString text() const;
    QLineEdit* editor() const { return m_edit; }

    void accept() override;

  private:
    QLineEdit* m_edit;
    std::function<bool(const QString&)> m_submit;
};
