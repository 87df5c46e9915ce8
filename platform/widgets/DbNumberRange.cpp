#include "platform/widgets/DbNumberRange.h"

#include <QLocale>
#include <cmath>

namespace {

constexpr int kDigits = 10;

} // namespace

DbNumberRange::DbNumberRange(double maximum, int decimals)
    : m_bounded(true), m_maximum(std::abs(maximum)), m_decimals(decimals)
{
}

DbNumberRange DbNumberRange::forField(const FieldInfo& field)
{
    switch (field.type) {
    case FieldType::SmallInt:
        return DbNumberRange(32767, 0);
    case FieldType::Integer:
        return DbNumberRange(2147483647, 0);
    case FieldType::LargeInt:
        return DbNumberRange(std::pow(10.0, kDigits) - 1, 0);
    case FieldType::Bcd: {
        const int decimals = field.scale < 0 ? -field.scale : 0;
        // Divided, not multiplied by a power of ten: the limit is then the double nearest to
        // its decimal text, as a typed number is.
        return DbNumberRange((std::pow(10.0, kDigits) - 1) / std::pow(10.0, decimals), decimals);
    }
    default:
        return DbNumberRange();
    }
}

bool DbNumberRange::contains(double value) const
{
    return !m_bounded || (std::isfinite(value) && std::abs(value) <= m_maximum);
}

QString DbNumberRange::text() const
{
    const QLocale ru(QLocale::Russian, QLocale::Russia);
    return QStringLiteral("от %1 до %2")
        .arg(ru.toString(-m_maximum, 'f', m_decimals), ru.toString(m_maximum, 'f', m_decimals));
}
