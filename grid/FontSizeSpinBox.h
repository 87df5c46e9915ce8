#pragma once

#include <QSpinBox>

class QLineEdit;

// A spin edit for font sizes whose typed text may stand outside the range (only digits can be
// typed) until it loses the focus; then it is corrected to the nearer bound.
class FontSizeSpinBox : public QSpinBox
{
    Q_OBJECT
  public:
    explicit FontSizeSpinBox(QWidget* parent = nullptr);
    QLineEdit* editor() const { return lineEdit(); }
    // The text read as a number; empty or other text reads as the minimum.
    int typedValue() const;

  protected:
    QValidator::State validate(QString& input, int& pos) const override;
    void fixup(QString& input) const override;
};
