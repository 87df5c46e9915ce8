#pragma once

#include "platform/widgets/DbEdit.h"

class Calculator;

// A number editor with a button that drops down a calculator. Comma or point separates the
// decimals; the field is written as a number (empty text writes NULL).
class DbCalcEdit : public DbEdit
{
    Q_OBJECT
  public:
    explicit DbCalcEdit(QWidget* parent = nullptr);

    // The number the text stands for; ok is false when empty or not a number.
    double number(bool* ok = nullptr) const;
    QToolButton* calculatorButton() const { return m_button; }
    // Opens the calculator with the editor's number (as the button does).
    void showCalculator();
    Calculator* calculator() const { return m_calculator; }

    // Text for a number of a field with this scale: no trailing zeros, point as separator.
    static QString formatNumber(double value, int scale);

  protected:
    QString textFor(const QVariant& value) const override;
    bool parseText(const QString& text, QVariant* value) const override;
    QString invalidInputMessage(const QString& text) const override;
    void fieldShown() override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    QToolButton* m_button;
    Calculator* m_calculator = nullptr;
};
