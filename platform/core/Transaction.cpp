#include "platform/core/Transaction.h"

#include "platform/core/Database.h"
#include "platform/core/FbClient.h"

#include <ibase.h>

#include <QByteArray>

using namespace Firebird;

namespace {

struct TpbItem
{
    const char* name;
    char tag;
};

constexpr TpbItem kTpbItems[] = {
    {"consistency", isc_tpb_consistency},
    {"concurrency", isc_tpb_concurrency},
    {"wait", isc_tpb_wait},
    {"nowait", isc_tpb_nowait},
    {"read", isc_tpb_read},
    {"write", isc_tpb_write},
    {"read_committed", isc_tpb_read_committed},
    {"rec_version", isc_tpb_rec_version},
    {"no_rec_version", isc_tpb_no_rec_version},
};

QByteArray buildTpb(const QStringList& lines)
{
    QByteArray tpb(1, char(isc_tpb_version3));
    for (QString line : lines) {
        line = line.trimmed().toLower();
        if (line.startsWith(QLatin1String("isc_tpb_")))
            line = line.mid(8);
        bool known = false;
        for (const TpbItem& item : kTpbItems) {
            if (line == QLatin1String(item.name)) {
                tpb.append(item.tag);
                known = true;
            }
        }
        if (!known && !line.isEmpty())
            throw DbError(QStringLiteral("Неизвестный параметр транзакции: %1").arg(line));
    }
    return tpb;
}

} // namespace

Transaction::Transaction(QObject* parent) : QObject(parent) {}

Transaction::~Transaction()
{
    if (active()) {
        try {
            rollback();
        } catch (const DbError&) {
            drop();
        }
    }
}

void Transaction::setDatabase(Database* db)
{
    if (m_db)
        QObject::disconnect(m_db, nullptr, this, nullptr);
    m_db = db;
    if (m_db) {
        connect(m_db, &Database::aboutToDisconnect, this, [this] {
            if (!active())
                return;
            // Not ended by its user: after a lost connection it runs again.
            const bool wanted = m_wantActive;
            try {
                rollback();
            } catch (const DbError&) {
                drop();
            }
            m_wantActive = wanted;
        });
        connect(m_db, &Database::reconnected, this, [this] {
            if (!m_wantActive || active())
                return;
            try {
                start();
            } catch (const DbError&) {
                // The next statement that needs it reports why.
            }
        });
    }
}

ITransaction* Transaction::handle() const
{
    if (!m_handle)
        throw DbError(QStringLiteral("Транзакция не активна"));
    return m_handle.get();
}

void Transaction::start()
{
    if (!m_db)
        throw DbError(QStringLiteral("Транзакция не связана с базой данных"));
    if (m_handle)
        throw DbError(QStringLiteral("Транзакция уже активна"));
    // Meant to run from here on, also when the start below fails for a lost connection.
    m_wantActive = true;
    const QByteArray tpb = buildTpb(m_params);
    // A reconnect starts this transaction itself (reconnected()).
    if (m_db->ensureConnected() && m_handle)
        return;
    IAttachment* att = m_db->attachment();
    m_handle.reset(FbClient::call([&](ThrowStatusWrapper* st) {
        return att->startTransaction(st, unsigned(tpb.size()),
                                     reinterpret_cast<const unsigned char*>(tpb.constData()));
    }));
}

template <typename F> void Transaction::finish(F end)
{
    handle();
    emit aboutToEnd();
    FbClient::call([&](ThrowStatusWrapper* st) {
        handle(); // a listener may have ended it already
        m_handle.closeWith([&](ITransaction* t) { end(t, st); });
    });
}

void Transaction::commit()
{
    m_wantActive = false;
    // A failed commit leaves the transaction active, to be rolled back.
    finish([](ITransaction* t, ThrowStatusWrapper* st) { t->commit(st); });
}

void Transaction::commitRetaining()
{
    ITransaction* h = handle();
    FbClient::call([&](ThrowStatusWrapper* st) { h->commitRetaining(st); });
}

void Transaction::rollback()
{
    m_wantActive = false;
    try {
        finish([](ITransaction* t, ThrowStatusWrapper* st) { t->rollback(st); });
    } catch (const DbError&) {
        drop();
        throw;
    }
}

void Transaction::restartAfterFailedCommit()
{
    // A full rollback: the engine does not survive a retaining rollback of a transaction whose
    // commit failed writing its pages. Open cursors are closed with it.
    if (active()) {
        emit aboutToRestart();
        try {
            rollback();
        } catch (const DbError&) {
            // rollback() has let go of the handle.
        }
    }
    m_wantActive = true;
    start();
}

void Transaction::drop()
{
    m_handle.reset();
}
