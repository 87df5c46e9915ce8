#pragma once

#include <QDate>
#include <QLabel>
#include <QVariant>

class TmdData;
struct Balance;

// The one line under a student's payments: due, paid and the debt or overpayment on a date.
// The rule is in its tooltip.
class BalanceLabel : public QLabel
{
    Q_OBJECT
  public:
    explicit BalanceLabel(QWidget* parent = nullptr);

    // Reads and shows the balance of the student with key studentId (empty: no student, the
    // line is cleared) on the date, today by default. A database failure is shown in the line.
    void showStudent(TmdData* md, const QVariant& studentId, const QDate& on = QDate());
    void showBalance(const Balance& balance, const QDate& on);
};
