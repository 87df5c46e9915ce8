#pragma once

#include <QString>
#include <stdexcept>

// A change of a reference list that was not made, with the Russian text for the clerk.
class ReferenceError : public std::runtime_error
{
  public:
    enum class Kind
    {
        // The name is not acceptable; the clerk can correct it and try again.
        InvalidName,
        // Students or payments use the row.
        InUse,
        // Another computer changed the list meanwhile; its change is kept.
        Conflict,
        // The database does not allow the lists to be edited.
        ReadOnly,
    };

    ReferenceError(Kind kind, const QString& message)
        : std::runtime_error(message.toStdString()), m_kind(kind), m_message(message)
    {
    }
    Kind kind() const { return m_kind; }
    const QString& message() const { return m_message; }

  private:
    Kind m_kind;
    QString m_message;
};
