#pragma once

#include "platform/widgets/CalcEngine.h"

#include <QFrame>

class QLabel;
class QToolButton;

// A small calculator: digits, point, + - * /, =, C and OK. OK (or Enter) finishes the sum and
// hands its value out; Esc closes without a value. Keys work as well as the buttons.
class Calculator : public QFrame
{
    Q_OBJECT
  public:
    explicit Calculator(QWidget* parent = nullptr, Qt::WindowFlags flags = {});

    void setValue(double value);
    double value() const { return m_engine.value(); }
    bool hasError() const { return m_engine.hasError(); }
    QString displayText() const;
    // The button with this caption ("7", "+", "=", "C", "OK", ...), for keyboardless use.
    QToolButton* button(const QString& caption) const;

  signals:
    void accepted(double value);
    void canceled();

  protected:
    void keyPressEvent(QKeyEvent* event) override;

  private:
    void press(const QString& caption);
    void accept();
    void updateDisplay();

    CalcEngine m_engine;
    QLabel* m_display;
    QList<QToolButton*> m_buttons;
};
