/*
 * Process-wide access to the Firebird client. master and util are fetched once and cached in
 * function-local statics, while dispatcher wraps a new provider reference on each call. raise
 * turns a Firebird exception into a DbError holding the formatted text, every error code and the
 * numbers attached to them. It also counts connection losses, which connectionLosses reports.
 */
#include "platform/core/FbClient.h"

#include "platform/core/Cp1251.h"

#include <QByteArray>
#include <QList>
#include <atomic>
#include <ibase.h>

namespace {

// Only raise increments this; being atomic, increments and reads from different threads do not
// race.
std::atomic<int> g_losses{0};

} // namespace

namespace FbClient {

bool isConnectionLost(const DbError& e)
{
    for (const int code : {isc_network_error, isc_net_read_err, isc_net_write_err, isc_conn_lost,
                           isc_lost_db_connection, isc_att_shutdown, isc_shutdown}) {
        if (e.hasCode(code))
            return true;
    }
    return false;
}

int connectionLosses()
{
    return g_losses.load();
}

Firebird::IMaster* master()
{
    static Firebird::IMaster* m = Firebird::fb_get_master_interface();
    return m;
}

Firebird::IUtil* util()
{
    static Firebird::IUtil* u = master()->getUtilInterface();
    return u;
}

FbRef<Firebird::IProvider> dispatcher()
{
    return FbRef<Firebird::IProvider>(master()->getDispatcher());
}

void raise(const Firebird::FbException& e)
{
    QByteArray buffer(4096, '\0');
    // n is the formatted text's length, used to cut off the zero padding.
    const unsigned n = util()->formatStatus(buffer.data(), unsigned(buffer.size()), e.getStatus());
    buffer.truncate(int(n));
    QList<int> codes;
    QList<std::pair<int, qint64>> numbers;
    // The vector is (type, value) pairs ending with isc_arg_end; a counted string takes three.
    for (const intptr_t* p = e.getStatus()->getErrors(); p && p[0] != isc_arg_end;
         p += (p[0] == isc_arg_cstring ? 3 : 2)) {
        // Numbers and numeric strings belong to the latest code seen; any that come before the
        // first code are dropped.
        if (p[0] == isc_arg_gds)
            codes << int(p[1]);
        else if (p[0] == isc_arg_number && !codes.isEmpty())
            numbers.append({codes.last(), qint64(p[1])});
        else if (p[0] == isc_arg_string && !codes.isEmpty()) {
            // 64-bit numbers (transaction numbers) come as text.
            bool ok = false;
            // For a string argument, p[1] holds a pointer to zero-terminated text.
            const qint64 n = QByteArray(reinterpret_cast<const char*>(p[1])).toLongLong(&ok);
            if (ok)
                numbers.append({codes.last(), n});
        }
    }
    // The first code is the primary one; the code is 0 when the vector held none.
    const int code = codes.isEmpty() ? 0 : codes.first();
    DbError error(Cp1251::decode(buffer).trimmed(), code, codes);
    for (const auto& [c, n] : numbers)
        error.setNumber(c, n);
    // The loss is counted before throwing, so the counter has moved by the time the caller catches
    // the error.
    if (isConnectionLost(error))
        ++g_losses;
    throw error;
}

} // namespace FbClient
