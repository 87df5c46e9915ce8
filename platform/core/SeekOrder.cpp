#include "platform/core/SeekOrder.h"

namespace {

const QString kParamPrefix = QStringLiteral("SEEK_");

} // namespace

bool SeekOrder::operator==(const SeekOrder& other) const
{
    if (m_columns.size() != other.m_columns.size())
        return false;
    for (qsizetype i = 0; i < m_columns.size(); ++i) {
        if (m_columns[i].expression != other.m_columns[i].expression)
            return false;
    }
    return true;
}

QString SeekOrder::orderBy(bool descending) const
{
    QStringList parts;
    for (const Column& c : m_columns)
        parts << (descending ? c.expression + QStringLiteral(" desc") : c.expression);
    return parts.join(QStringLiteral(", "));
}

QString SeekOrder::param(int i) const
{
    return QLatin1Char(':') + kParamPrefix + QString::number(i);
}

QString SeekOrder::afterTail(const QVector<QVariant>& row, int from, bool inclusive,
                             Step& step) const
{
    const QString& c = m_columns[from].expression;
    const bool last = from == m_columns.size() - 1;
    const QVariant& v = row.value(from);
    if (!v.isNull())
        step.params.insert(kParamPrefix + QString::number(from), v);
    // Greater than v: any value when v is NULL (NULLs come first).
    QString greater =
        v.isNull() ? c + QStringLiteral(" is not null")
                   : c + (last && inclusive ? QStringLiteral(" >= ") : QStringLiteral(" > ")) +
                         param(from);
    if (last)
        return v.isNull() && inclusive ? QStringLiteral("1 = 1") : greater;
    const QString equal =
        v.isNull() ? c + QStringLiteral(" is null") : c + QStringLiteral(" = ") + param(from);
    return QStringLiteral("(%1 or (%2 and %3))")
        .arg(greater, equal, afterTail(row, from + 1, inclusive, step));
}

QString SeekOrder::beforeTail(const QVector<QVariant>& row, int from, Step& step) const
{
    const QString& c = m_columns[from].expression;
    const bool last = from == m_columns.size() - 1;
    const QVariant& v = row.value(from);
    if (!v.isNull())
        step.params.insert(kParamPrefix + QString::number(from), v);
    // Less than v: nothing is less than NULL; NULL is less than any value.
    const QString less = v.isNull() ? QStringLiteral("1 = 0")
                                    : QStringLiteral("(%1 < %2 or %1 is null)").arg(c, param(from));
    if (last)
        return less;
    const QString equal =
        v.isNull() ? c + QStringLiteral(" is null") : c + QStringLiteral(" = ") + param(from);
    return QStringLiteral("(%1 or (%2 and %3))").arg(less, equal, beforeTail(row, from + 1, step));
}

QList<SeekOrder::Step> SeekOrder::after(const QVector<QVariant>& row, bool inclusive) const
{
    if (m_columns.isEmpty())
        return {};
    const QString& lead = m_columns.first().expression;
    Step step;
    if (row.value(0).isNull()) {
        // The rows that tie on a NULL leading column, then every row with a value there.
        if (m_columns.size() == 1) {
            if (inclusive)
                step.condition = lead + QStringLiteral(" is null");
        } else {
            step.condition =
                lead + QStringLiteral(" is null and ") + afterTail(row, 1, inclusive, step);
        }
        QList<Step> steps;
        if (!step.condition.isEmpty())
            steps << step;
        steps << Step{lead + QStringLiteral(" is not null"), {}};
        return steps;
    }
    if (m_columns.size() >= 3) {
        // Bounds on the first two columns start the walk next to the row, not at the first of
        // the rows sharing its leading value (thousands on a large list); the engine reads the
        // rest of those once, when the walk moves on to the next leading value.
        step.params.insert(kParamPrefix + QStringLiteral("0"), row.value(0));
        const QString& second = m_columns[1].expression;
        const QString sameLead = lead + QStringLiteral(" = ") + param(0);
        QList<Step> steps;
        if (row.value(1).isNull()) {
            step.condition = sameLead + QStringLiteral(" and ") + second +
                             QStringLiteral(" is null and ") + afterTail(row, 2, inclusive, step);
            steps << step;
            steps << Step{sameLead + QStringLiteral(" and ") + second +
                              QStringLiteral(" is not null"),
                          step.params};
        } else {
            step.condition = sameLead + QStringLiteral(" and ") + second + QStringLiteral(" >= ") +
                             param(1) + QStringLiteral(" and ") +
                             afterTail(row, 1, inclusive, step);
            steps << step;
        }
        steps << Step{lead + QStringLiteral(" > ") + param(0),
                      {{kParamPrefix + QStringLiteral("0"), row.value(0)}}};
        return steps;
    }
    // The bound on the leading column alone is what lets the engine start its walk there.
    step.condition = lead + QStringLiteral(" >= ") + param(0) + QStringLiteral(" and ") +
                     afterTail(row, 0, inclusive, step);
    return {step};
}

QList<SeekOrder::Step> SeekOrder::before(const QVector<QVariant>& row) const
{
    if (m_columns.isEmpty())
        return {};
    const QString& lead = m_columns.first().expression;
    Step step;
    if (row.value(0).isNull()) {
        if (m_columns.size() == 1)
            return {};
        step.condition = lead + QStringLiteral(" is null and ") + beforeTail(row, 1, step);
        step.walk = false;
        return {step};
    }
    if (m_columns.size() >= 3) {
        // As after(): bounded on two columns within the leading value, then the values below
        // it, then the NULL leading values (last when descending).
        const QVariant lead0 = row.value(0);
        const QString sameLead = lead + QStringLiteral(" = ") + param(0);
        const QString& second = m_columns[1].expression;
        const QHash<QString, QVariant> leadParam{{kParamPrefix + QStringLiteral("0"), lead0}};
        QList<Step> steps;
        step.params = leadParam;
        if (row.value(1).isNull()) {
            step.condition = sameLead + QStringLiteral(" and ") + second +
                             QStringLiteral(" is null and ") + beforeTail(row, 2, step);
            step.walk = false;
            steps << step;
        } else {
            step.params.insert(kParamPrefix + QStringLiteral("1"), row.value(1));
            step.condition = QStringLiteral("%1 and %2 <= %3 and (%2 < %3 or (%2 = %3 and %4))")
                                 .arg(sameLead, second, param(1), beforeTail(row, 2, step));
            steps << step;
            steps << Step{sameLead + QStringLiteral(" and ") + second + QStringLiteral(" is null"),
                          leadParam, false};
        }
        steps << Step{lead + QStringLiteral(" < ") + param(0), leadParam};
        steps << Step{lead + QStringLiteral(" is null"), {}, false};
        return steps;
    }
    // Descending, NULLs come last: the bounded walk first, then the NULL leading values.
    const bool single = m_columns.size() == 1;
    step.params.insert(kParamPrefix + QStringLiteral("0"), row.value(0));
    step.condition = lead + (single ? QStringLiteral(" < ") : QStringLiteral(" <= ")) + param(0);
    if (!single) {
        step.condition += QStringLiteral(" and (%1 < %2 or (%1 = %2 and %3))")
                              .arg(lead, param(0), beforeTail(row, 1, step));
    }
    return {step, Step{lead + QStringLiteral(" is null"), {}, false}};
}
