#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <stdexcept>
#include <utility>

// A failure of the data layer; the text is the database's own where it came from there.
class DbError : public std::runtime_error
{
  public:
    explicit DbError(const QString& message, int code = 0, QList<int> codes = {})
        : std::runtime_error(message.toStdString()), m_message(message), m_code(code),
          m_codes(std::move(codes))
    {
        if (m_codes.isEmpty() && code != 0)
            m_codes << code;
    }
    const QString& message() const { return m_message; }
    // Firebird's primary error code (isc_...), 0 when the failure is the data layer's own.
    int code() const { return m_code; }
    // Every error code the database gave, the primary one first: the cause of a failure is
    // often a later one ("unsuccessful metadata update", then "no permission").
    bool hasCode(int c) const { return m_codes.contains(c); }
    // The number the database gave with code c (the other transaction of a conflict, say);
    // -1 when it gave none.
    qint64 number(int c) const { return m_numbers.value(c, -1); }
    void setNumber(int c, qint64 n) { m_numbers.insert(c, n); }

  private:
    QString m_message;
    int m_code;
    QList<int> m_codes;
    QHash<int, qint64> m_numbers;
};
