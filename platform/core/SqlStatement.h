#pragma once

#include "platform/core/FbRef.h"
#include "platform/core/MessageCodec.h"
#include "platform/core/SqlParams.h"

#include <QHash>
#include <QObject>
#include <QVariant>

class Database;
class Transaction;
namespace Firebird {
class IStatement;
class IResultSet;
class IMessageMetadata;
} // namespace Firebird

// One SQL statement with named parameters. A select is read row by row through an open cursor;
// any other statement runs once (its RETURNING values, if any, become the one row).
class SqlStatement : public QObject
{
    Q_OBJECT
  public:
    explicit SqlStatement(QObject* parent = nullptr);
    ~SqlStatement() override;

    void setDatabase(Database* db);
    Database* database() const { return m_db; }
    void setTransaction(Transaction* tr);
    Transaction* transaction() const { return m_tr; }
    void setSql(const QString& sql);
    QString sql() const { return m_text; }
    // Start the transaction when it is not active / commit it (full commit) after running.
    void setAutoStart(bool on) { m_autoStart = on; }
    void setAutoCommit(bool on) { m_autoCommit = on; }

    QStringList paramNames() const; // each name once, in order of first use
    void setParam(const QString& name, const QVariant& value);
    QVariant param(const QString& name) const { return m_params.value(name.toUpper()); }
    // True when every text parameter fits the width the database describes for it.
    bool paramsFit();

    void execQuery();
    bool eof() const { return m_eof; }
    bool next();
    void close();
    bool isOpen() const { return bool(m_cursor) || m_hasRow; }

    int fieldCount() const { return m_out.count(); }
    FieldInfo field(int i) const { return m_out.slot(i).info; }
    int fieldIndex(const QString& name) const;
    QVariant value(int i) const;
    QVariant value(const QString& name) const;

    // Lower level, for datasets that keep raw rows.
    void prepare();
    bool isSelect();
    const MessageCodec& outputCodec();
    void openCursor();
    bool fetchRaw(QByteArray& msg);
    const QByteArray& currentRaw() const { return m_row; }
    QVariant decode(const QByteArray& msg, int i) const;

  private:
    void releaseStatement();
    // Lets the server's handles go and keeps the description (the connection is going).
    void dropHandles();
    void closeCursor();
    // The prepared statement; throws when there is none.
    Firebird::IStatement* statement() const;
    // The parameters as one input message, in the layout they were bound with.
    struct BoundInput
    {
        QByteArray msg;
        FbRef<Firebird::IMessageMetadata> meta;
        MessageCodec codec;
    };
    void buildInput(BoundInput& in);

    Database* m_db = nullptr;
    Transaction* m_tr = nullptr;
    QString m_text;
    ParsedSql m_parsed;
    QHash<QString, QVariant> m_params;
    bool m_autoStart = false;
    bool m_autoCommit = false;

    // Set together by a prepare that went through, cleared together.
    FbRef<Firebird::IStatement> m_stmt;
    FbRef<Firebird::IMessageMetadata> m_inMeta;
    FbRef<Firebird::IMessageMetadata> m_outMeta;
    MessageCodec m_in;
    MessageCodec m_out;
    unsigned m_type = 0;
    FbRef<Firebird::IResultSet> m_cursor;
    QByteArray m_row;
    bool m_hasRow = false;
    bool m_eof = true;
};
