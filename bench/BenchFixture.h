#pragma once

#include "platform/core/Database.h"
#include "platform/core/Transaction.h"

#include <QString>

// The large database a bench generates: made afresh without forced writes, with one connection
// and one write transaction to fill it.
class BenchFixture
{
  public:
    explicit BenchFixture(const QString& path);

    // Runs a statement as it stands (an EXECUTE BLOCK's ":variable"s are its own, not
    // parameters) and commits, keeping the transaction.
    void exec(const QString& sql);

    Database db;
    Transaction tr;
};
