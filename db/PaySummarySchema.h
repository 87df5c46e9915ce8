#pragma once

#include <QStringList>

// Sums of the payments the database keeps up to date itself, so the register's footer and
// groupings and the debtors list read a few thousand rows instead of every payment.
//
// TBL_PAY_SUMS holds, per month x faculty x country x course x source, the count of payments,
// how many of them have each money column filled, and the sums of those columns.
// TBL_STUDENT_PAID holds each student's sum of tuition payments and the latest payment date;
// a row with RECHECK = 1 (a dated payment removed or changed) means the date must be read from
// the payments until the next fold. Faculty, country and course are the student's current ones.
//
// Triggers only ever insert rows (IS_DELTA = 1): two computers saving payments at the same
// moment never touch the same row. P_PAY_SUMS_FOLD adds the delta rows into the folded rows
// (IS_DELTA = 0) and deletes them; it must run in a snapshot (concurrency) transaction of its
// own, so that it deletes exactly the rows it added up.
namespace PaySummarySchema {

// The version whose database has the sums filled and kept: statements may read them.
constexpr int kVersion = 4;

// The tables and indexes (one version).
QStringList tableStatements();
// The triggers, the fold, their grants and the sums of the payments already stored (the next
// version, once the tables exist).
QStringList keepStatements();

} // namespace PaySummarySchema
