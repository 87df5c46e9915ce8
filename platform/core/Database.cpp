/*
 * Manages one Firebird attachment through the client's object interface, with every engine call
 * wrapped by FbClient::call. buildDpb turns the "name=value" connection lines into a parameter
 * block. connect() records that the user wants the connection (m_wanted). ensureConnected()
 * compares FbClient's global connection-loss counter with the value seen at the last attach and
 * only pings when it has moved, reattaching when the ping shows the link is gone. Every path that
 * detaches emits aboutToDisconnect first, so statements and transactions release their handles
 * while the attachment still exists.
 */
#include "platform/core/Database.h"

#include "platform/core/Cp1251.h"
#include "platform/core/DbLog.h"
#include "platform/core/FbClient.h"

#include <QScopeGuard>
#include <ibase.h>

using namespace Firebird;

namespace {

struct DpbItem
{
    const char* name;
    unsigned char tag;
};

// Names are matched after trimming and lower-casing; "user" and "user_name" give the same tag. Any
// name in neither this table nor the two integer cases is ignored.
constexpr DpbItem kDpbItems[] = {
    {"user_name", isc_dpb_user_name},         {"user", isc_dpb_user_name},
    {"password", isc_dpb_password},           {"lc_ctype", isc_dpb_lc_ctype},
    {"sql_role_name", isc_dpb_sql_role_name},
};

FbRef<IXpbBuilder> buildDpb(ThrowStatusWrapper* st, const QStringList& params)
{
    FbRef<IXpbBuilder> dpb(FbClient::util()->getXpbBuilder(st, IXpbBuilder::DPB, nullptr, 0));
    // File names are file system text, not database text: a folder with Cyrillic letters works.
    dpb->insertTag(st, isc_dpb_utf8_filename);
    // The name is trimmed and lower-cased, but the value is not trimmed and is encoded as Cp1251,
    // so a password's spaces are kept. A line without '=' gets an empty value.
    for (const QString& line : params) {
        const qsizetype eq = line.indexOf('=');
        const QString name = (eq < 0 ? line : line.left(eq)).trimmed().toLower();
        const QByteArray value = Cp1251::encode(eq < 0 ? QString() : line.mid(eq + 1));
        if (name == QLatin1String("force_write")) {
            // Integer values go through toInt, so non-numeric text gives 0, and so does a bare
            // "force_write" line, because mid(0) then yields the whole line.
            dpb->insertInt(st, isc_dpb_force_write, line.mid(eq + 1).trimmed().toInt());
            continue;
        }
        if (name == QLatin1String("num_buffers")) {
            dpb->insertInt(st, isc_dpb_num_buffers, line.mid(eq + 1).trimmed().toInt());
            continue;
        }
        for (const DpbItem& item : kDpbItems) {
            if (name == QLatin1String(item.name))
                dpb->insertString(st, item.tag, value.constData());
        }
    }
    return dpb;
}

} // namespace

Database::Database(QObject* parent) : QObject(parent) {}

Database::~Database()
{
    try {
        // A destructor must not throw, so a detach failure is dropped here.
        disconnect();
    } catch (const DbError&) {
        // The process is leaving the connection behind; nothing to report to.
    }
}

IAttachment* Database::attachment() const
{
    if (!m_attachment)
        throw DbError(QStringLiteral("Нет соединения с базой данных"));
    return m_attachment.get();
}

void Database::connect()
{
    // Already attached: no signals are emitted, and m_wanted stays as it is.
    if (m_attachment)
        return;
    emit beforeConnect();
    // attachTried is emitted on scope exit, so it fires even when attach() throws. m_wanted is set
    // only after a successful attach, so a failed connect leaves ensureConnected() doing nothing.
    const auto tried = qScopeGuard([this] { emit attachTried(); });
    attach();
    m_wanted = true;
}

void Database::attach()
{
    // The counter is taken before attaching, so losses reported earlier do not make the next
    // ensureConnected() ping a fresh attachment.
    m_seenLosses = FbClient::connectionLosses();
    // UTF-8 path bytes match the isc_dpb_utf8_filename tag that buildDpb always inserts.
    const QByteArray path = m_name.toUtf8();
    // The attachment is replaced only when attachDatabase returns. A throw leaves m_attachment
    // empty, which makes ensureConnected() try again on its next call.
    m_attachment.reset(FbClient::call([&](ThrowStatusWrapper* st) {
        const FbRef<IXpbBuilder> dpb = buildDpb(st, m_params);
        const FbRef<IProvider> provider = FbClient::dispatcher();
        return provider->attachDatabase(st, path.constData(), dpb->getBufferLength(st),
                                        dpb->getBuffer(st));
    }));
}

bool Database::alive()
{
    try {
        FbClient::call([&](ThrowStatusWrapper* st) { m_attachment->ping(st); });
    } catch (const DbError& e) {
        // Only a lost connection counts as "not alive"; any other engine error reaches the caller.
        if (FbClient::isConnectionLost(e))
            return false;
        throw;
    }
    return true;
}

void Database::dropAttachment()
{
    emit aboutToDisconnect();
    // The handle is moved out first, so the object reads as disconnected even if detach fails.
    FbRef<IAttachment> att = std::move(m_attachment);
    try {
        FbClient::call(
            [&](ThrowStatusWrapper* st) { att.closeWith([&](IAttachment* a) { a->detach(st); }); });
    } catch (const DbError&) {
        // Gone already; att lets the interface go.
    }
}

bool Database::ensureConnected()
{
    if (!m_wanted)
        return false;
    if (m_attachment) {
        // Fast path: an unchanged counter means no loss anywhere and costs no round trip. If it
        // went from 3 to 4, seen becomes 4 and this attachment is pinged, since the loss may have
        // been another connection's.
        if (FbClient::connectionLosses() == m_seenLosses)
            return false;
        m_seenLosses = FbClient::connectionLosses();
        if (alive())
            return false;
        qCWarning(lcDb).noquote() << "the connection to" << m_name << "was lost; reconnecting";
        dropAttachment();
    }
    // Reached with no attachment too, when the user still wants one but an earlier reattach threw;
    // attach() throws again while the server stays unreachable.
    attach();
    qCInfo(lcDb).noquote() << "reconnected to" << m_name;
    emit reconnected();
    return true;
}

void Database::disconnect()
{
    // Cleared before detaching, so even a failing detach leaves the connection unwanted and
    // ensureConnected() idle.
    m_wanted = false;
    if (!m_attachment)
        return;
    emit aboutToDisconnect();
    // Disconnected either way: an attachment that fails to detach (a lost connection) is
    // still ours and goes with att.
    FbRef<IAttachment> att = std::move(m_attachment);
    // Unlike dropAttachment, detach errors reach the caller; the destructor is what catches them.
    FbClient::call(
        [&](ThrowStatusWrapper* st) { att.closeWith([&](IAttachment* a) { a->detach(st); }); });
}

void Database::create(const QString& name, const QStringList& params, int dialect)
{
    // The database is created and detached again at once. The dialect, WIN1251 character set and
    // 8192-byte page size are added after the caller's lines.
    const QByteArray path = name.toUtf8();
    FbClient::call([&](ThrowStatusWrapper* st) {
        const FbRef<IXpbBuilder> dpb = buildDpb(st, params);
        dpb->insertInt(st, isc_dpb_sql_dialect, dialect);
        dpb->insertString(st, isc_dpb_set_db_charset, "WIN1251");
        dpb->insertInt(st, isc_dpb_page_size, 8192);
        const FbRef<IProvider> provider = FbClient::dispatcher();
        FbRef<IAttachment> att(provider->createDatabase(
            st, path.constData(), dpb->getBufferLength(st), dpb->getBuffer(st)));
        att.closeWith([&](IAttachment* a) { a->detach(st); });
    });
}
