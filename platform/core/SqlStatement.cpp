/*
 * Wraps one Firebird statement. setSql parses the named parameters; prepare() prepares lazily on
 * the bound database and transaction and keeps the handle, both metadata and both codecs together.
 * execQuery either opens a cursor and fetches the first row into m_row, or executes once and puts
 * any output values in m_row. Each input position takes the value stored under its upper-cased
 * name. The database's aboutToDisconnect drops the server handles and the transaction's aboutToEnd
 * closes the cursor, so the next use prepares or opens again.
 */
#include "platform/core/SqlStatement.h"

#include "platform/core/Cp1251.h"
#include "platform/core/Database.h"
#include "platform/core/FbClient.h"
#include "platform/core/Transaction.h"

#include <ibase.h>

using namespace Firebird;

SqlStatement::SqlStatement(QObject* parent) : QObject(parent) {}

SqlStatement::~SqlStatement()
{
    closeCursor();
    releaseStatement();
}

void SqlStatement::setDatabase(Database* db)
{
    if (m_db)
        disconnect(m_db, nullptr, this, nullptr);
    releaseStatement();
    m_db = db;
    if (m_db) {
        // The description stays: rows read before a lost connection can still be shown, and
        // the next use prepares the statement again on the new connection.
        connect(m_db, &Database::aboutToDisconnect, this, &SqlStatement::dropHandles);
    }
}

void SqlStatement::setTransaction(Transaction* tr)
{
    if (m_tr)
        disconnect(m_tr, nullptr, this, nullptr);
    // The cursor belongs to the old transaction and is closed; the prepared statement is kept.
    closeCursor();
    m_tr = tr;
    if (m_tr)
        connect(m_tr, &Transaction::aboutToEnd, this, [this] { closeCursor(); });
}

void SqlStatement::setSql(const QString& sql)
{
    closeCursor();
    releaseStatement();
    m_text = sql;
    // Parameter values in m_params stay across a change of text.
    m_parsed = ParsedSql::parse(sql);
}

QStringList SqlStatement::paramNames() const
{
    QStringList out;
    for (const QString& n : m_parsed.names) {
        if (!out.contains(n))
            out << n;
    }
    return out;
}

void SqlStatement::setParam(const QString& name, const QVariant& value)
{
    // Stored upper-cased, as ParsedSql stores names, so names match without regard to case.
    m_params.insert(name.toUpper(), value);
}

void SqlStatement::releaseStatement()
{
    // A cursor does not outlive its statement.
    dropHandles();
    m_inMeta.reset();
    m_outMeta.reset();
    m_in = MessageCodec();
    m_out = MessageCodec();
    m_type = 0;
}

void SqlStatement::dropHandles()
{
    closeCursor();
    if (m_stmt) {
        try {
            FbClient::call([&](ThrowStatusWrapper* st) {
                m_stmt.closeWith([&](IStatement* s) { s->free(st); });
            });
        } catch (const DbError&) {
            // When freeing fails the reference is still let go, so the statement counts as
            // unprepared either way.
            m_stmt.reset();
        }
    }
}

void SqlStatement::closeCursor()
{
    if (m_cursor) {
        try {
            FbClient::call([&](ThrowStatusWrapper* st) {
                m_cursor.closeWith([&](IResultSet* c) { c->close(st); });
            });
        } catch (const DbError&) {
            m_cursor.reset();
        }
    }
    // With no cursor open, eof() is true and there is no current row.
    m_hasRow = false;
    m_eof = true;
}

IStatement* SqlStatement::statement() const
{
    if (!m_stmt)
        throw DbError(QStringLiteral("Запрос не подготовлен"));
    return m_stmt.get();
}

void SqlStatement::close()
{
    closeCursor();
}

void SqlStatement::prepare()
{
    // After a reconnect the statement has no handle and is prepared again.
    if (m_db)
        m_db->ensureConnected();
    if (m_stmt)
        return;
    if (!m_db || !m_tr)
        throw DbError(QStringLiteral("Запрос не связан с базой данных или транзакцией"));
    if (m_autoStart)
        m_tr->startIfNeeded();
    IAttachment* att = m_db->attachment();
    ITransaction* tra = m_tr->handle();
    const QByteArray sql = Cp1251::encode(m_parsed.sql);
    // Nothing is kept until the statement is fully described: one that fails half-way is
    // released here and stays unprepared.
    FbRef<IStatement> stmt;
    FbRef<IMessageMetadata> inMeta;
    FbRef<IMessageMetadata> outMeta;
    unsigned type = 0;
    FbClient::call([&](ThrowStatusWrapper* st) {
        stmt.reset(att->prepare(st, tra, 0, sql.constData(), unsigned(m_db->sqlDialect()),
                                IStatement::PREPARE_PREFETCH_METADATA));
        // All four results are taken inside one call, so a failure in any of them throws before a
        // member changes.
        type = stmt->getType(st);
        inMeta.reset(stmt->getInputMetadata(st));
        outMeta.reset(stmt->getOutputMetadata(st));
    });
    MessageCodec in(inMeta.get());
    MessageCodec out(outMeta.get());
    m_stmt = std::move(stmt);
    m_inMeta = std::move(inMeta);
    m_outMeta = std::move(outMeta);
    m_in = std::move(in);
    m_out = std::move(out);
    m_type = type;
}

bool SqlStatement::isSelect()
{
    prepare();
    return m_type == isc_info_sql_stmt_select || m_type == isc_info_sql_stmt_select_for_upd;
}

const MessageCodec& SqlStatement::outputCodec()
{
    prepare();
    return m_out;
}

bool SqlStatement::paramsFit()
{
    prepare();
    for (int i = 0; i < m_in.count(); ++i) {
        if (!m_in.fits(i, m_params.value(m_parsed.names.value(i))))
            return false;
    }
    return true;
}

void SqlStatement::buildInput(BoundInput& in)
{
    FbRef<IMessageMetadata>& meta = in.meta;
    MessageCodec& codec = in.codec;
    QByteArray& msg = in.msg;
    // Starts from the described layout. Widening works on these copies, so m_inMeta and m_in keep
    // the described widths for the next run.
    meta = m_inMeta.share();
    codec = m_in;
    // A text longer than the described width gets a wider slot, so the database itself
    // decides (and reports) what happens to it instead of a silent cut.
    for (int i = 0; i < m_in.count(); ++i) {
        const QVariant v = m_params.value(m_parsed.names.value(i));
        if (m_in.fits(i, v))
            continue;
        // Cp1251 is one byte a character: a 25-character text for a slot described as 10 wide gets
        // a VARYING slot of 25. The builder starts from meta, so earlier widenings are kept.
        const unsigned needed = unsigned(Cp1251::encode(v.toString()).size());
        meta = FbClient::call([&](ThrowStatusWrapper* st) {
            const FbRef<IMetadataBuilder> b(meta->getBuilder(st));
            b->setType(st, unsigned(i), SQL_VARYING);
            b->setLength(st, unsigned(i), needed);
            return FbRef<IMessageMetadata>(b->getMetadata(st));
        });
        codec = MessageCodec(meta.get());
    }
    // The message is laid out only after every widening, since a wider slot moves the offsets of
    // those after it.
    msg = codec.emptyMessage();
    IAttachment* att = m_db->attachment();
    ITransaction* tra = m_tr->handle();
    for (int i = 0; i < codec.count(); ++i)
        codec.encode(msg, i, m_params.value(m_parsed.names.value(i)), att, tra);
}

void SqlStatement::openCursor()
{
    closeCursor();
    prepare();
    // A statement prepared earlier can be reused after its transaction ended, so the transaction
    // is started here too.
    if (m_autoStart)
        m_tr->startIfNeeded();
    BoundInput in;
    buildInput(in);
    ITransaction* tra = m_tr->handle();
    m_cursor.reset(FbClient::call([&](ThrowStatusWrapper* st) {
        return statement()->openCursor(st, tra, in.meta.get(), in.msg.data(), m_outMeta.get(), 0);
    }));
    m_eof = false;
}

bool SqlStatement::fetchRaw(QByteArray& msg)
{
    if (!m_cursor)
        return false;
    // Each fetch reuses the buffer, sized to one output message.
    msg.resize(int(m_out.messageLength()));
    const int rc =
        FbClient::call([&](ThrowStatusWrapper* st) { return m_cursor->fetchNext(st, msg.data()); });
    // Any result but RESULT_OK, the end of the rows included, sets eof; the cursor stays open
    // until closeCursor().
    if (rc != IStatus::RESULT_OK) {
        m_eof = true;
        return false;
    }
    return true;
}

void SqlStatement::execQuery()
{
    if (isSelect()) {
        openCursor();
        m_hasRow = fetchRaw(m_row);
        m_eof = !m_hasRow;
        return;
    }
    closeCursor();
    if (m_autoStart)
        m_tr->startIfNeeded();
    BoundInput in;
    buildInput(in);
    ITransaction* tra = m_tr->handle();
    // An empty output message receives RETURNING values; with no output columns, null metadata and
    // buffer are passed.
    m_row = m_out.emptyMessage();
    FbClient::call([&](ThrowStatusWrapper* st) {
        statement()->execute(st, tra, in.meta.get(), in.msg.data(),
                             m_out.count() ? m_outMeta.get() : nullptr,
                             m_out.count() ? m_row.data() : nullptr);
    });
    // A statement with output values has exactly that one row; no cursor is open, so next() then
    // returns false.
    m_hasRow = m_out.count() > 0;
    m_eof = !m_hasRow;
    if (m_autoCommit)
        m_tr->commit();
}

bool SqlStatement::next()
{
    // With no cursor, as after a statement that is not a select, next() reports the end at once.
    if (!m_cursor) {
        m_hasRow = false;
        m_eof = true;
        return false;
    }
    m_hasRow = fetchRaw(m_row);
    return m_hasRow;
}

int SqlStatement::fieldIndex(const QString& name) const
{
    for (int i = 0; i < m_out.count(); ++i) {
        // The first field whose name matches without regard to case wins.
        if (m_out.slot(i).info.name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

QVariant SqlStatement::decode(const QByteArray& msg, int i) const
{
    if (i < 0 || i >= m_out.count()) {
        // Called for its throw: with no prepared statement, the "not prepared" error comes before
        // the range error.
        statement();
        throw DbError(QStringLiteral("Номер поля %1 вне диапазона").arg(i));
    }
    // Without a connection only blobs cannot be read.
    return m_out.decode(msg, i, m_db && m_db->connected() ? m_db->attachment() : nullptr,
                        m_tr && m_tr->active() ? m_tr->handle() : nullptr);
}

QVariant SqlStatement::value(int i) const
{
    // Unlike decode(), no current row or an index out of range gives a null QVariant instead of
    // throwing.
    if (!m_hasRow || i < 0 || i >= m_out.count())
        return QVariant();
    return decode(m_row, i);
}

QVariant SqlStatement::value(const QString& name) const
{
    const int i = fieldIndex(name);
    // An unknown field name throws, while an unknown index gives null.
    if (i < 0)
        throw DbError(QStringLiteral("Поле %1 не найдено").arg(name));
    return value(i);
}
