#pragma once

#include <QDateTime>
#include <QString>

class Database;

// Who holds another transaction of the same database, as the engine's monitoring tables tell
// (an account sees the connections of its own user; an administrator sees all).
struct TransactionOwner
{
    // False when the transaction has ended or cannot be seen.
    bool active = false;
    QString user;
    QString host;
    QString address;
    QDateTime since;

    // Looks the transaction up in a short read-only transaction of its own. Throws DbError.
    static TransactionOwner find(Database& db, qint64 transactionId);
    // "пользователь SYSDBA, компьютер buh-2 (10.0.0.12), с 10:42", or what of it is known.
    QString describe() const;
};
