#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantHash>
#include <functional>
#include <optional>

// The change log the database keeps of its own rows: TBL_AUDIT, filled by an AFTER trigger on
// each audited table in the transaction of the change, so every client's change is recorded
// and a change rolled back leaves nothing.
//
// A row's CHANGES text holds one line per column: "NAME OLD NEW", each value "-" (null),
// "=<text>" for numbers and dates (no blank in them), or "<length>:<text>" for texts with the
// length in characters, so any text reads back whole. Inserts
// write the columns that are not null, deletes the columns that were not null, updates only
// the columns that changed; an update that changes nothing is not recorded.
namespace AuditSchema {

// The schema version from which the log is written.
inline constexpr int kVersion = 6;

// The audited tables; their key is ID.
const QStringList& tables();

// The table, its sequence and indexes (one schema version).
QStringList tableStatements();

// Reads one value of a statement with named parameters, in the upgrade's transaction.
using ValueReader = std::function<QVariant(const QString& sql, const QVariantHash& params)>;

// The triggers of every audited table, written from the table's columns as the database
// describes them, and the grants that let them write the log (the next schema version).
QStringList triggerStatements(const ValueReader& read);

// One column's line of a CHANGES text; nullopt stands for null.
struct ColumnChange
{
    QString column;
    std::optional<QString> before;
    std::optional<QString> after;
};

// The lines of a CHANGES text; a damaged line ends the list.
QList<ColumnChange> decodeChanges(const QString& text);

} // namespace AuditSchema
