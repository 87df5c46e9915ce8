/*
 * Reads a grid's rows for the list report through its own cursor and transaction. fromGrid copies
 * the set's select text, the current values of its parameters, and the field name and display
 * format of each chosen grid column. The first readBlock calls open, which starts a snapshot
 * transaction, runs the select and maps each column to a result field by name. readBlock then
 * hands out up to maxRows rows of texts per call until the cursor runs dry, and the destructor
 * closes the cursor before committing the transaction.
 */
#include "print/SelectRowSource.h"

#include "platform/core/Database.h"
#include "platform/core/Dataset.h"
#include "platform/core/DatasetModel.h"
#include "platform/core/DbError.h"
#include "platform/core/SqlStatement.h"
#include "platform/core/Transaction.h"
#include "platform/widgets/DataGrid.h"
#include "platform/widgets/GridColumn.h"
#include "platform/widgets/GridDisplayFormat.h"

SelectRowSource::SelectRowSource(Database* db, const QString& sql,
                                 const QHash<QString, QVariant>& params,
                                 const QList<Column>& columns)
    : m_db(db), m_sql(sql), m_params(params), m_columns(columns)
{
}

SelectRowSource::~SelectRowSource()
{
    // The cursor closes before its transaction ends.
    m_select.reset();
    // m_tr is null when open never ran, and an inactive transaction needs no commit.
    if (m_tr && m_tr->active()) {
        try {
            m_tr->commit();
        } catch (const DbError&) {
            // A read-only snapshot: nothing is lost when it cannot end cleanly.
        }
    }
}

std::unique_ptr<SelectRowSource> SelectRowSource::fromGrid(const DataGrid& grid,
                                                           const QList<ReportColumn>& columns)
{
    const Dataset* set = grid.dataset();
    if (!set || !set->database())
        throw DbError(QStringLiteral("Нет списка студентов для отчета"));
    const QString sql = set->effectiveSelectSql();
    SqlStatement names;
    names.setSql(sql);
    QHash<QString, QVariant> params;
    // Only the parameters the select text names are copied, each with the set's current value, so
    // the report runs the grid's query as it stands now.
    for (const QString& name : names.paramNames())
        params.insert(name, set->param(name));
    QList<Column> chosen;
    for (const ReportColumn& c : columns) {
        // An index outside the grid's columns fails the whole source before any query runs.
        if (c.modelColumn < 0 || c.modelColumn >= grid.columnCount())
            throw DbError(
                QStringLiteral("Столбец %1 отсутствует в списке студентов").arg(c.modelColumn));
        const GridColumn* column = grid.column(c.modelColumn);
        chosen.append({column->fieldName(), column->displayFormat()});
    }
    return std::make_unique<SelectRowSource>(set->database(), sql, params, chosen);
}

void SelectRowSource::open()
{
    m_tr = std::make_unique<Transaction>();
    m_tr->setDatabase(m_db);
    // One snapshot for the whole list: the count in the footer matches the rows printed.
    m_tr->setParams({QStringLiteral("read"), QStringLiteral("concurrency")});
    m_tr->start();
    m_select = std::make_unique<SqlStatement>();
    m_select->setDatabase(m_db);
    m_select->setTransaction(m_tr.get());
    m_select->setSql(m_sql);
    for (const QString& name : m_select->paramNames())
        m_select->setParam(name, m_params.value(name));
    m_select->execQuery();
    m_atFirst = true;
    m_fields.clear();
    for (const Column& c : std::as_const(m_columns)) {
        int found = -1;
        // Field names match ignoring case; a column with an empty field name, or one the result
        // lacks, keeps -1 and prints as empty text.
        for (int i = 0; i < m_select->fieldCount() && found < 0 && !c.field.isEmpty(); ++i)
            if (m_select->field(i).name.compare(c.field, Qt::CaseInsensitive) == 0)
                found = i;
        m_fields.push_back(found);
    }
}

QString SelectRowSource::text(int column) const
{
    const int f = m_fields[size_t(column)];
    if (f < 0)
        return QString();
    const QVariant value = m_select->value(f);
    const QString& format = m_columns[column].displayFormat;
    // A display format that yields text wins; an empty formatted result falls back to booleans as
    // True/False or the set's own display of the value at the field's scale.
    if (!format.isEmpty()) {
        const QString formatted = GridDisplayFormat::format(value, format);
        if (!formatted.isEmpty())
            return m_cellText(formatted);
    }
    if (value.typeId() == QMetaType::Bool)
        return m_cellText(value.toBool() ? QStringLiteral("True") : QStringLiteral("False"));
    return m_cellText(DatasetModel::displayText(value, m_select->field(f).scale));
}

bool SelectRowSource::readBlock(QList<QStringList>& rows, int maxRows)
{
    if (m_ended)
        return false;
    if (!m_select)
        open();
    int read = 0;
    // The cursor opens on its first row; every later row is fetched.
    while (read < maxRows && (m_atFirst ? !m_select->eof() : m_select->next())) {
        m_atFirst = false;
        QStringList row;
        row.reserve(m_columns.size());
        for (int c = 0; c < m_columns.size(); ++c)
            row.append(text(c));
        rows.append(row);
        ++read;
    }
    // A short block means the cursor ran out, so the source marks itself ended and closes the
    // cursor; later calls return false at once. A block of exactly maxRows stays open even if no
    // rows follow, and the next call then reads none and ends.
    if (read < maxRows) {
        m_atFirst = false;
        m_ended = true;
        m_select->close();
    }
    // Example: maxRows 100 over 250 rows returns true with 100, 100 and 50 rows, then false.
    return read > 0;
}
