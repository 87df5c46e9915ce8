#pragma once

#include "platform/report/ReportDocument.h"
#include "print/ReceiptData.h"

#include <QString>

class Database;
class Transaction;
class QWidget;

// The one-page receipt of a payment: who paid, for which contract, the sums in dollars and in
// roubles at the payment's rate, the total in figures and in words, and a line to sign.
class ReceiptPrinter
{
  public:
    static ReportDocument document(const ReceiptData& data);

    // Reads payment payId and shows its receipt in a window to print or save as PDF.
    // Failures (no such payment, the database) are shown in a message box.
    static void show(QWidget* parent, Database* db, Transaction* tr, int payId);
    // Reads payment payId and writes its receipt as PDF. Throws DbError or ReportError.
    static void exportPdf(Database* db, Transaction* tr, int payId, const QString& path);
};
