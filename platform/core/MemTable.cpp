/*
 * Keeps rows as vectors of QVariant with one slot per field, plus a current row index and a
 * Browse/Edit/Insert state that the editing calls move through. setValue converts a value and
 * starts editing, post keeps the change, and cancel restores a saved copy of the row or drops an
 * inserted one. Calculated fields run their function on every read, and their row slot is never
 * written. Changes are announced through RecordSet signals that MemTableModel turns into model
 * notifications. Between disableControls and enableControls the per-row signals are held back, and
 * views get one reset instead.
 */
#include "platform/core/MemTable.h"

#include "platform/core/DbError.h"
#include "platform/core/ValueOrder.h"

#include <algorithm>
#include <numeric>

MemTable::MemTable(QObject* parent) : RecordSet(parent) {}

// A plain field is a calculated one with an empty function, so the calc checks in value and
// setValue treat it as stored.
void MemTable::addField(const QString& name, FieldType type, int size)
{
    addCalcField(name, type, size, {});
}

void MemTable::addCalcField(const QString& name, FieldType type, int size, CalcFunction calc)
{
    // Each row is sized to the field count when it is appended, so fields must all exist before
    // the first row; this is checked only in debug builds.
    Q_ASSERT(m_rows.empty());
    FieldInfo info;
    info.name = name;
    info.type = type;
    info.size = size;
    m_fields.push_back({info, std::move(calc)});
}

int MemTable::fieldIndex(const QString& name) const
{
    // The first case-insensitive match wins.
    for (size_t i = 0; i < m_fields.size(); ++i) {
        if (m_fields[i].info.name.compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    }
    return -1;
}

void MemTable::setCurrentRow(int row)
{
    if (m_rows.empty())
        return;
    // Out-of-range rows are clamped, not refused: with 5 rows, 9 lands on 4 and -3 on 0. Moving to
    // the row that is already current does nothing, not even afterScroll.
    row = std::clamp(row, 0, recordCount() - 1);
    if (row == m_current)
        return;
    if (isEditing())
        post();
    m_current = row;
    scrolled();
}

QVariant MemTable::value(int row, int field) const
{
    if (row < 0 || row >= recordCount() || field < 0 || field >= fieldCount())
        return QVariant();
    // The function gets the table and the row index, so it can read other fields of that row
    // through value(row, f).
    if (m_fields[size_t(field)].calc)
        return m_fields[size_t(field)].calc(*this, row);
    return m_rows[size_t(row)].value(field);
}

QString MemTable::asString(const QString& name) const
{
    const QVariant v = value(name);
    // Matches the True/False text the grid model shows, rather than QVariant's lower-case forms.
    if (v.typeId() == QMetaType::Bool)
        return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    return v.toString();
}

int MemTable::asInteger(const QString& name) const
{
    return value(name).toInt();
}

bool MemTable::asBoolean(const QString& name) const
{
    return value(name).toBool();
}

QVariant MemTable::convert(int field, const QVariant& v) const
{
    const FieldInfo& info = m_fields[size_t(field)].info;
    // Null input stays null for every type. Blank text also becomes null for integer, boolean and
    // text fields. Date, time, blob and string fields all fall to the default branch and are
    // stored as QString.
    if (v.isNull())
        return QVariant();
    switch (info.type) {
    case FieldType::SmallInt:
    case FieldType::Integer: {
        if (v.typeId() == QMetaType::Int)
            return v;
        if (v.typeId() == QMetaType::Bool)
            return int(v.toBool());
        // Example: " 42 " becomes 42, true becomes 1, and "4.2" throws.
        const QString text = v.toString().trimmed();
        if (text.isEmpty())
            return QVariant();
        bool ok = false;
        const int n = text.toInt(&ok);
        if (!ok)
            throw DbError(QStringLiteral("'%1' не является целым числом").arg(text));
        return n;
    }
    case FieldType::Boolean: {
        if (v.typeId() == QMetaType::Bool)
            return v;
        // Any nonzero integer is true. Text accepts 1/0 or true/false in any letter case.
        if (v.typeId() == QMetaType::Int || v.typeId() == QMetaType::LongLong)
            return v.toLongLong() != 0;
        const QString text = v.toString().trimmed();
        if (text.isEmpty())
            return QVariant();
        if (text == QLatin1String("1") ||
            text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
            return true;
        if (text == QLatin1String("0") ||
            text.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
            return false;
        throw DbError(QStringLiteral("'%1' не является логическим значением").arg(text));
    }
    case FieldType::Float:
    case FieldType::Bcd: {
        bool ok = false;
        const double d = v.toDouble(&ok);
        if (!ok)
            throw DbError(QStringLiteral("'%1' не является числом").arg(v.toString()));
        return d;
    }
    default: {
        QString text = v.toString();
        // Size 0 means no limit; with size 3, "abcdef" is stored as "abc".
        if (info.size > 0 && text.size() > info.size)
            text.truncate(info.size);
        return text.isEmpty() ? QVariant() : QVariant(text);
    }
    }
}

void MemTable::setValue(const QString& name, const QVariant& v)
{
    const int f = fieldIndex(name);
    if (f < 0)
        throw DbError(QStringLiteral("Поле '%1' не найдено").arg(name));
    setValue(f, v);
}

void MemTable::setValue(int field, const QVariant& v)
{
    if (field < 0 || field >= fieldCount())
        throw DbError(QStringLiteral("Номер поля %1 вне диапазона").arg(field));
    if (m_fields[size_t(field)].calc)
        throw DbError(QStringLiteral("Поле '%1' нельзя изменить").arg(this->field(field).name));
    // Converting before edit() means a value that fails to convert neither starts editing nor
    // creates a row. On an empty table, edit() appends, so the value lands in a new first row.
    const QVariant converted = convert(field, v);
    if (!isEditing())
        edit();
    m_rows[size_t(m_current)][field] = converted;
    changed(m_current);
}

void MemTable::append()
{
    if (isEditing())
        post();
    // Remembered so that cancelling the insert returns to the row the user was on.
    m_rowBeforeInsert = m_current;
    const int row = recordCount();
    if (!m_disabled)
        emit rowsAboutToBeInserted(row, row);
    // Wrapped in the begin/end insert signals so the model's row count changes between them.
    m_rows.push_back(Row(fieldCount()));
    if (!m_disabled)
        emit rowsInserted(row, row);
    m_current = row;
    setState(State::Insert);
    scrolled();
}

void MemTable::edit()
{
    if (isEditing())
        return;
    // On an empty table editing becomes an insert, and the state ends up Insert, not Edit.
    if (m_rows.empty()) {
        append();
        return;
    }
    // The copy that cancel puts back.
    m_backup = m_rows[size_t(m_current)];
    setState(State::Edit);
}

void MemTable::post()
{
    if (!isEditing())
        return;
    const int row = m_current;
    // The values are already in the row, so posting only drops the saved copy, returns to Browse
    // and lets views redraw.
    m_backup.clear();
    setState(State::Browse);
    changed(row);
    emit afterPost();
}

void MemTable::cancel()
{
    if (m_state == State::Edit) {
        m_rows[size_t(m_current)] = m_backup;
        m_backup.clear();
        setState(State::Browse);
        changed(m_current);
    } else if (m_state == State::Insert) {
        // setCurrentRow posts before moving, so the inserted row is still the current one.
        // Example: with 3 rows and current 1, append makes row 3 current; cancel erases it and
        // returns to 1.
        const int row = m_current;
        if (!m_disabled)
            emit rowAboutToBeRemoved(row);
        m_rows.erase(m_rows.begin() + row);
        if (!m_disabled)
            emit rowRemoved(row);
        m_current = m_rows.empty() ? -1 : std::clamp(m_rowBeforeInsert, 0, recordCount() - 1);
        setState(State::Browse);
        scrolled();
    }
}

void MemTable::remove()
{
    if (m_rows.empty())
        throw DbError(ValueOrder::emptyDatasetMessage());
    // A row that is still being inserted just vanishes, without afterDelete.
    if (m_state == State::Insert) {
        cancel();
        return;
    }
    // Reverts a pending edit before the row goes, and does nothing while browsing.
    cancel();
    const int row = m_current;
    if (!m_disabled)
        emit rowAboutToBeRemoved(row);
    m_rows.erase(m_rows.begin() + row);
    if (!m_disabled)
        emit rowRemoved(row);
    // The index stays where it was, so the following row becomes current; removing the last of 4
    // rows (index 3) leaves 2 current.
    m_current = m_rows.empty() ? -1 : std::min(row, recordCount() - 1);
    emit afterDelete();
    scrolled();
}

void MemTable::clear()
{
    if (!m_disabled)
        emit aboutToReset();
    m_rows.clear();
    m_backup.clear();
    m_current = -1;
    // Set directly so that stateChanged below is emitted even when the state was already Browse.
    m_state = State::Browse;
    if (!m_disabled)
        emit reset();
    emit stateChanged(m_state);
    scrolled();
}

void MemTable::sortBy(const QString& fieldName)
{
    const int f = fieldIndex(fieldName);
    if (f < 0)
        return;
    if (isEditing())
        post();
    // Keys are computed once per row, which also runs each calculated field once, rather than on
    // every comparison. The stable sort keeps rows with equal keys in their previous order.
    std::vector<int> order(m_rows.size());
    std::iota(order.begin(), order.end(), 0);
    std::vector<QVariant> keys(m_rows.size());
    for (size_t i = 0; i < m_rows.size(); ++i)
        keys[i] = value(int(i), f);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        return ValueOrder::compare(keys[size_t(a)], keys[size_t(b)]) < 0;
    });
    if (!m_disabled)
        emit aboutToReset();
    std::vector<Row> sorted;
    sorted.reserve(m_rows.size());
    int current = -1;
    // order[i] is the old index of the row that moves to position i. With order [2,0,1] and old
    // current 0, the new current is 1.
    for (size_t i = 0; i < order.size(); ++i) {
        if (order[i] == m_current)
            current = int(i);
        sorted.push_back(std::move(m_rows[size_t(order[i])]));
    }
    m_rows = std::move(sorted);
    m_current = current;
    if (!m_disabled)
        emit reset();
    scrolled();
}

void MemTable::disableControls()
{
    // A counter, so calls nest. Only the first one opens the model reset, which stays open until
    // the matching last enableControls.
    if (m_disabled++ == 0)
        emit aboutToReset();
}

void MemTable::enableControls()
{
    // An extra enable at zero is ignored. Example: two disables and one enable leave controls
    // disabled.
    if (m_disabled == 0 || --m_disabled > 0)
        return;
    emit reset();
    // One afterScroll stands for every move made while disabled.
    if (m_scrollPending) {
        m_scrollPending = false;
        emit afterScroll();
    }
}

void MemTable::setState(State s)
{
    if (m_state == s)
        return;
    m_state = s;
    emit stateChanged(s);
}

void MemTable::changed(int row)
{
    // Suppressed while disabled, because enableControls resets the whole model anyway.
    if (!m_disabled)
        emit rowChanged(row);
}

void MemTable::scrolled()
{
    if (m_disabled)
        m_scrollPending = true;
    else
        emit afterScroll();
}
