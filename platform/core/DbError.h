#pragma once

#include <QString>
#include <stdexcept>

// A failure of the data layer; the text is the database's own where it came from there.
class DbError : public std::runtime_error
{
  public:
    explicit DbError(const QString& message, int code = 0)
        : std::runtime_error(message.toStdString()), m_message(message), m_code(code)
    {
    }
    const QString& message() const { return m_message; }
    // Firebird's primary error code (isc_...), 0 when the failure is the data layer's own.
    int code() const { return m_code; }

  private:
    QString m_message;
    int m_code;
};
