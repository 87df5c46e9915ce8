#pragma once

#include "data/ContractBalance.h"
#include "data/StudentFilter.h"

#include <QDate>
#include <QList>
#include <QString>

class Database;
class Transaction;

// One student's line of the balance list as the database computes it.
struct StudentBalanceRow
{
    int id = 0;
    QString family;
    QString name;
    QString secondName;
    QString faculty;
    QVariant course; // null: no year of study
    QString contract;
    Balance balance;
    QDate lastPay; // invalid: no payment with a date
};

// Balances read from the database: one student's, computed here by the contract rule, and
// the debtors of the whole register, computed by the database in one statement by the same
// rule. Database failures come as DbError with the engine's text.
class BalanceQuery
{
  public:
    // tr is started when it is not running; it is not committed here. summaryKept: the
    // database keeps each student's paid sum (see PaySummarySchema), read instead of the
    // payments.
    BalanceQuery(Database* db, Transaction* tr, bool summaryKept = false);

    // The balance of student id on the date; not known for a student that is not there.
    Balance student(int id, const QDate& on) const;

    // Students in the filter (the name part ignored) owing money on the date, largest debt
    // first, then by name.
    QList<StudentBalanceRow> debtors(const QDate& on, const StudentFilter& filter) const;
    // Every student in the filter with the database's figures, by key (students without a
    // term come with an unknown balance).
    QList<StudentBalanceRow> all(const QDate& on, const StudentFilter& filter) const;

    // The statement behind debtors() (debtorsOnly) and all(); parameters ON_DATE, FACULTY_ID,
    // COUNTRY_ID, ID_COURSE, NO_COURSE.
    static QString balancesSql(bool debtorsOnly, bool summaryKept = false);

  private:
    QList<StudentBalanceRow> read(bool debtorsOnly, const QDate& on,
                                  const StudentFilter& filter) const;

    Database* m_db;
    Transaction* m_tr;
    bool m_summaryKept;
};
