#pragma once

#include <QChar>
#include <QString>

// A desk calculator: operands typed digit by digit, + - * / applied in the order pressed
// (no precedence), "=" finishes, C clears. Division by zero stops it until C.
class CalcEngine
{
  public:
    void clear();
    // Starts over from a value (the editor's current number).
    void setValue(double value);
    void digit(int d);
    void point();
    void backspace();
    // op is one of + - * /.
    void operation(QChar op);
    void equals();

    bool hasError() const { return m_error; }
    double value() const;
    // The number as shown: what is being typed, or the last result.
    QString display() const;

    static QString format(double value);

  private:
    void apply();

    double m_acc = 0;
    double m_shown = 0;
    QChar m_op;
    QString m_entry;
    bool m_entering = false;
    bool m_error = false;
};
