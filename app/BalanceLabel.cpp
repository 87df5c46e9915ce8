/*
 * Shows one student's balance as a single line of text. The balance is read through the data
 * module and worded by ContractBalance, and a database failure is written into the line instead of
 * escaping the call.
 */
#include "app/BalanceLabel.h"

#include "platform/core/DbErrorWords.h"

#include "data/ContractBalance.h"
#include "data/TmdData.h"
#include "platform/core/DbError.h"

BalanceLabel::BalanceLabel(QWidget* parent) : QLabel(parent)
{
    setObjectName(QStringLiteral("lblBalance"));
    setToolTip(ContractBalance::ruleText());
    setTextInteractionFlags(Qt::TextSelectableByMouse);
}

void BalanceLabel::showStudent(TmdData* md, const QVariant& studentId, const QDate& on)
{
    const QDate date = on.isValid() ? on : QDate::currentDate();
    // With no data module or no key, nothing is read and the line is emptied.
    if (!md || studentId.isNull() || !studentId.isValid()) {
        clear();
        return;
    }
    try {
        showBalance(md->studentBalance(studentId.toInt(), date), date);
    } catch (const DbError& e) {
        setText(QStringLiteral("Остаток не прочитан: %1").arg(DbErrorWords::of(e).text));
    }
}

void BalanceLabel::showBalance(const Balance& balance, const QDate& on)
{
    setText(ContractBalance::describe(balance, on));
}
