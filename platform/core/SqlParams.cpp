/*
 * Scans the text once, copying it to sql while each ":name" becomes "?" and its upper-cased name
 * is appended to names, so the n-th "?" pairs with names[n]. Quoted strings, quoted identifiers,
 * line comments and block comments are copied as they are, so a colon inside them is never taken
 * for a parameter.
 */
#include "platform/core/SqlParams.h"

namespace {

bool isNameStart(QChar c)
{
    return c.isLetter() || c == '_';
}
bool isNameChar(QChar c)
{
    return c.isLetterOrNumber() || c == '_' || c == '$';
}

} // namespace

ParsedSql ParsedSql::parse(const QString& text)
{
    ParsedSql out;
    out.sql.reserve(text.size());
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = text[i];
        if (c == '\'' || c == '"') {
            // Literals and quoted identifiers are copied untouched (a doubled quote escapes).
            qsizetype j = i + 1;
            while (j < n) {
                if (text[j] == c) {
                    if (j + 1 < n && text[j + 1] == c) {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            // An unclosed quote leaves j at n, so the rest of the text is copied and the loop
            // ends.
            out.sql += text.mid(i, j + 1 - i);
            i = j + 1;
        } else if (c == '-' && i + 1 < n && text[i + 1] == '-') {
            // The newline itself is left for the plain-copy branch; with none, the comment runs to
            // the end.
            const qsizetype j = text.indexOf('\n', i);
            const qsizetype end = j < 0 ? n : j;
            out.sql += text.mid(i, end - i);
            i = end;
        } else if (c == '/' && i + 1 < n && text[i + 1] == '*') {
            const qsizetype j = text.indexOf(QLatin1String("*/"), i + 2);
            const qsizetype end = j < 0 ? n : j + 2;
            out.sql += text.mid(i, end - i);
            i = end;
        } else if (c == ':' && i + 1 < n && isNameStart(text[i + 1])) {
            qsizetype j = i + 1;
            while (j < n && isNameChar(text[j]))
                ++j;
            out.names << text.mid(i + 1, j - i - 1).toUpper();
            out.sql += '?';
            i = j;
        } else {
            out.sql += c;
            ++i;
        }
    }
    return out;
}
