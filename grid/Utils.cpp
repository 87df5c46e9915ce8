#include "grid/Utils.h"

QString GetDelimitedItem(int n, const QString& text, const QString& separator)
{
    // Walk from the left: a separator counts one boundary, anything else is skipped.
    qsizetype pos = 0;
    int boundaries = 0;
    while (boundaries < n - 1 && pos < text.size()) {
        if (QStringView(text).mid(pos).startsWith(separator)) {
            pos += separator.size();
            ++boundaries;
        } else {
            ++pos;
        }
    }
    if (boundaries < n - 1)
        return QString();
    const qsizetype end = separator.isEmpty() ? pos : text.indexOf(separator, pos);
    return end < 0 ? text.mid(pos) : text.mid(pos, end - pos);
}
