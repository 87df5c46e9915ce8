#pragma once

#include <QValidator>

class QLineEdit;

// Refuses input holding characters that Windows-1251, the database's code page, lacks (they
// would be stored as "?"): the editor keeps its text as it was and a notice names them.
class DbCharsetValidator : public QValidator
{
    Q_OBJECT
  public:
    // Becomes the editor's validator.
    explicit DbCharsetValidator(QLineEdit* editor);

    State validate(QString& input, int& pos) const override;

    // The notice for the characters; one not printable is named by its code (U+200D).
    static QString refusalMessage(const QString& characters);

  signals:
    void refused(const QString& message);

  private:
    void onInputRejected();

    QLineEdit* m_editor;
    // What the last validation refused.
    mutable QString m_refused;
};
