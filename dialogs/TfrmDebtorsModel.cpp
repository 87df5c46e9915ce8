/*
 * Serves the debtor rows to the grid as text per column, and to the report through printText,
 * where money is a plain number instead of the grid's formatted amount. setRows replaces the rows
 * only as a whole, inside a model reset, so views drop every cached index. totalDue and totalPaid
 * sum the current rows in cents, and both give 0 for an empty list.
 */
#include "dialogs/TfrmDebtorsModel.h"

namespace {

// Due and Paid read stored fields, and every other column gets balanceCents(); callers use that
// case for Debt.
qint64 cents(const StudentBalanceRow& r, int column)
{
    switch (column) {
    case TfrmDebtorsModel::Due:
        return r.balance.dueCents;
    case TfrmDebtorsModel::Paid:
        return r.balance.paidCents;
    default:
        return r.balance.balanceCents();
    }
}

// Plain decimal text without trailing zeros: 1500, 999.5, 0.05.
QString plainNumber(qint64 cents)
{
    // Integer division truncates toward zero, so the sign is lost between −1 and 0. Traced: 99950
    // gives "999" and then ".50", cut to "999.5"; 5 gives "0.05"; −50 gives "0.5", which the check
    // below turns into "−0.5".
    QString s = QString::number(cents / 100);
    const qint64 rest = qAbs(cents % 100);
    if (rest) {
        s += QStringLiteral(".%1").arg(int(rest), 2, 10, QLatin1Char('0'));
        // Only one zero can trail, because rest is nonzero: 10 becomes ".1" and 50 becomes ".5".
        if (s.endsWith(QLatin1Char('0')))
            s.chop(1);
        if (cents < 0 && cents > -100)
            s.prepend(QLatin1Char('-'));
    }
    return s;
}

} // namespace

void TfrmDebtorsModel::setRows(const QList<StudentBalanceRow>& rows)
{
    beginResetModel();
    m_rows = rows;
    endResetModel();
}

qint64 TfrmDebtorsModel::totalDue() const
{
    qint64 sum = 0;
    for (const StudentBalanceRow& r : m_rows)
        sum += r.balance.dueCents;
    return sum;
}

qint64 TfrmDebtorsModel::totalPaid() const
{
    qint64 sum = 0;
    for (const StudentBalanceRow& r : m_rows)
        sum += r.balance.paidCents;
    return sum;
}

int TfrmDebtorsModel::rowCount(const QModelIndex& parent) const
{
    // A flat table, so a valid parent has no children.
    return parent.isValid() ? 0 : int(m_rows.size());
}

int TfrmDebtorsModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant TfrmDebtorsModel::data(const QModelIndex& index, int role) const
{
    // Rows past the end answer with an empty variant.
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const StudentBalanceRow& r = m_rows[index.row()];
    const int c = index.column();
    // Alignment is answered for every column before the display-role check, matching the print's
    // right-aligned money and course.
    if (role == Qt::TextAlignmentRole)
        return int((isMoney(c) || c == Course ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
    if (role != Qt::DisplayRole)
        return {};
    switch (c) {
    case Family:
        return r.family;
    case Name:
        return r.name;
    case SecondName:
        return r.secondName;
    case Faculty:
        return r.faculty;
    case Course:
        return r.course.isNull() ? QString() : r.course.toString();
    case Contract:
        return r.contract;
    case Due:
    case Paid:
    case Debt:
        return ContractBalance::amount(cents(r, c));
    case LastPay:
        return r.lastPay.isValid() ? r.lastPay.toString(QStringLiteral("dd.MM.yyyy")) : QString();
    default:
        return {};
    }
}

QVariant TfrmDebtorsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    static const char* const captions[ColumnCount] = {
        "Фамилия", "Имя",       "Отчество", "Факультет", "Курс",
        "Договор", "Начислено", "Оплачено", "Долг",      "Последняя оплата"};
    // Sections outside the captions array give a null variant.
    return section >= 0 && section < ColumnCount ? QString::fromUtf8(captions[section])
                                                 : QVariant();
}

QString TfrmDebtorsModel::printText(int row, int column) const
{
    // Money bypasses data(), so the spreadsheet gets digits and a point instead of the grid's
    // formatted amount; other columns reuse the display text.
    if (isMoney(column))
        return plainNumber(cents(m_rows[row], column));
    return data(index(row, column), Qt::DisplayRole).toString();
}
