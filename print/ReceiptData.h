#pragma once

#include <QDate>
#include <QString>
#include <QtGlobal>

#include <optional>

class Database;
class Transaction;

// What a payment's receipt shows, read from the database: money in cents (kopecks), the rate
// in ten-thousandths of a rouble.
struct ReceiptData
{
    int payId = 0;
    QString payer; // the contract's person, else the student
    QString student;
    QString contract;
    QDate contractDate;
    QString faculty;
    std::optional<int> course;
    QDate payDate;
    qint64 studyCents = 0;
    qint64 liveCents = 0;
    std::optional<qint64> rate; // none: no rate entered
    qint64 studyKopecks = 0;    // each rounded to kopecks
    qint64 liveKopecks = 0;
    QString source; // empty: no source

    qint64 totalCents() const { return studyCents + liveCents; }
    qint64 totalKopecks() const { return studyKopecks + liveKopecks; }

    // The payment with key payId; DbError when the database fails or has no such payment.
    static ReceiptData read(Database* db, Transaction* tr, int payId);
};
