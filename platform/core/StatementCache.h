#pragma once

#include <QObject>
#include <QString>
#include <initializer_list>
#include <list>

class Database;
class SqlStatement;
class Transaction;

// Statements kept prepared by their text, so a set that reads the same few statements again
// and again (a window moving along its order) asks the server to prepare each only once. The
// least recently used goes when there are more than the capacity.
class StatementCache : public QObject
{
    Q_OBJECT
  public:
    explicit StatementCache(int capacity, QObject* parent = nullptr);

    void setDatabase(Database* db);
    void setTransaction(Transaction* tr);
    // The statement for sql; those in keep are never dropped to make room.
    SqlStatement* statement(const QString& sql, std::initializer_list<const SqlStatement*> keep);

  private:
    int m_capacity;
    Database* m_db = nullptr;
    Transaction* m_tr = nullptr;
    std::list<SqlStatement*> m_items; // most recently used first
};
