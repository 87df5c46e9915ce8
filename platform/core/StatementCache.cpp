/*
 * Keeps SqlStatement objects by exact text, most recently used at the front. A hit moves to the
 * front; a miss creates a statement bound to the current database and transaction, puts it first
 * and then removes the oldest over capacity. Database and transaction changes reach every kept
 * statement and those created later.
 */
#include "platform/core/StatementCache.h"

#include "platform/core/SqlStatement.h"

#include <algorithm>

StatementCache::StatementCache(int capacity, QObject* parent)
    : QObject(parent), m_capacity(capacity)
{
}

void StatementCache::setDatabase(Database* db)
{
    m_db = db;
    for (SqlStatement* st : m_items)
        st->setDatabase(db);
}

void StatementCache::setTransaction(Transaction* tr)
{
    m_tr = tr;
    for (SqlStatement* st : m_items)
        st->setTransaction(tr);
}

SqlStatement* StatementCache::statement(const QString& sql,
                                        std::initializer_list<const SqlStatement*> keep)
{
    const auto found = std::find_if(m_items.begin(), m_items.end(),
                                    [&](const SqlStatement* st) { return st->sql() == sql; });
    if (found != m_items.end()) {
        // splice moves the node without copying, so the returned pointer stays the same.
        m_items.splice(m_items.begin(), m_items, found);
        return m_items.front();
    }
    auto* st = new SqlStatement(this);
    st->setDatabase(m_db);
    st->setTransaction(m_tr);
    st->setSql(sql);
    m_items.push_front(st);
    // Works back from the oldest, passing over the new statement and those in keep. Capacity 2
    // with three items whose oldest is kept: the middle one goes. If every other item is kept, the
    // size stays over capacity.
    for (auto it = m_items.end(); int(m_items.size()) > m_capacity && it != m_items.begin();) {
        --it;
        if (*it == st || std::find(keep.begin(), keep.end(), *it) != keep.end())
            continue;
        // Statements are children of the cache, which deletes the ones it removes.
        delete *it;
        it = m_items.erase(it);
    }
    return st;
}
