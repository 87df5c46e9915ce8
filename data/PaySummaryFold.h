#pragma once

class Database;

// Adds the delta rows the payment triggers leave into the kept sums, so the register and the
// debtors keep reading few rows. Runs in a short snapshot transaction of its own and simply
// gives up on any failure (another computer folding at the same moment, an account without
// the right): the readers add the delta rows up themselves until a later fold succeeds.
namespace PaySummaryFold {

// True when the fold committed.
bool run(Database* db);

} // namespace PaySummaryFold
