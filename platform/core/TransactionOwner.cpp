/*
 * Finds who holds a given transaction by reading the engine's monitoring tables, and turns the
 * answer into one line of text for the user. find opens a short read-only transaction of its own
 * and runs one query that joins the transaction to its attachment. It copies the user, host,
 * address and start time into a TransactionOwner marked active. When no row comes back, the result
 * stays inactive with empty fields. describe joins only the fields that are known, so it can be
 * called on any result, even an empty one.
 */
#include "platform/core/TransactionOwner.h"

#include "platform/core/SqlStatement.h"
#include "platform/core/Transaction.h"

#include <QStringList>

namespace {

const char* kOwnerSql =
    R"(select a.MON$USER, a.MON$REMOTE_HOST, a.MON$REMOTE_ADDRESS, t.MON$TIMESTAMP
from MON$TRANSACTIONS t
join MON$ATTACHMENTS a on a.MON$ATTACHMENT_ID = t.MON$ATTACHMENT_ID
where t.MON$TRANSACTION_ID = :ID)";

// The address as the engine reports it ("10.0.0.12/51234"): the port says nothing to a clerk.
QString hostAddress(const QString& reported)
{
    // Only the part before the last slash is kept. With no slash, or a slash at the very start,
    // the whole text is kept, trimmed.
    const qsizetype slash = reported.lastIndexOf(QLatin1Char('/'));
    return (slash > 0 ? reported.left(slash) : reported).trimmed();
}

} // namespace

TransactionOwner TransactionOwner::find(Database& db, qint64 transactionId)
{
    TransactionOwner owner;
    // A negative id is never looked up: the empty, inactive owner is returned without touching the
    // database.
    if (transactionId < 0)
        return owner;
    Transaction tr;
    tr.setDatabase(&db);
    // The lookup is read only and nowait, so it changes nothing and does not wait on locks held by
    // others.
    tr.setParams({QStringLiteral("read"), QStringLiteral("read_committed"),
                  QStringLiteral("rec_version"), QStringLiteral("nowait")});
    tr.start();
    SqlStatement st;
    st.setDatabase(&db);
    st.setTransaction(&tr);
    st.setSql(QString::fromLatin1(kOwnerSql));
    st.setParam(QStringLiteral("ID"), transactionId);
    st.execQuery();
    // No row means the transaction has ended or belongs to a connection this account may not see;
    // both leave active false.
    if (!st.eof()) {
        owner.active = true;
        owner.user = st.value(0).toString().trimmed();
        owner.host = st.value(1).toString().trimmed();
        owner.address = hostAddress(st.value(2).toString());
        owner.since = st.value(3).toDateTime();
    }
    st.close();
    tr.commit();
    return owner;
}

QString TransactionOwner::describe() const
{
    QStringList parts;
    if (!user.isEmpty())
        parts << QStringLiteral("пользователь %1").arg(user);
    // When host and address are both known and differ, both are shown. When they are equal, for
    // example "PC1" and "PC1", or only one is known, a single name is shown, the host first.
    if (!host.isEmpty() && !address.isEmpty() && host != address)
        parts << QStringLiteral("компьютер %1 (%2)").arg(host, address);
    else if (!host.isEmpty() || !address.isEmpty())
        parts << QStringLiteral("компьютер %1").arg(host.isEmpty() ? address : host);
    if (since.isValid()) {
        // A start time from today shows only the time; an earlier one also shows the date.
        const QString format = since.date() == QDate::currentDate()
                                   ? QStringLiteral("HH:mm")
                                   : QStringLiteral("dd.MM.yyyy HH:mm");
        parts << QStringLiteral("с %1").arg(since.toString(format));
    }
    return parts.join(QStringLiteral(", "));
}
