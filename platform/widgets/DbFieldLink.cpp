/*
 * Binds one editor widget to one named field of the dataset behind a DataSource. Scroll, reset and
 * state signals always become fieldChanged. A row change raises fieldChanged only for the current
 * row, and only when the stored value differs from what the editor last read through value().
 * Writes and edit starts set m_writing while they run, so the dataset's own signals do not bounce
 * back into the editor.
 */
#include "platform/widgets/DbFieldLink.h"

#include "platform/core/DataSource.h"
#include "platform/core/Dataset.h"
#include "platform/core/DbError.h"
#include "platform/core/DbErrorWords.h"
#include "platform/widgets/DbErrorReport.h"

#include <QWidget>

namespace {

// Restores a flag on every way out of a write.
class FlagGuard
{
  public:
    explicit FlagGuard(bool& flag) : m_flag(flag) { m_flag = true; }
    ~FlagGuard() { m_flag = false; }
    FlagGuard(const FlagGuard&) = delete;
    FlagGuard& operator=(const FlagGuard&) = delete;

  private:
    bool& m_flag;
};

// Two nulls are equal and a null never equals a non-null; otherwise QVariant equality decides.
bool sameValue(const QVariant& a, const QVariant& b)
{
    if (a.isNull() || b.isNull())
        return a.isNull() == b.isNull();
    return a == b;
}

} // namespace

DbFieldLink::DbFieldLink(QWidget* editor) : QObject(editor), m_editor(editor) {}

void DbFieldLink::setDataSource(DataSource* source)
{
    m_source = source;
    connectDataset();
}

void DbFieldLink::setDataField(const QString& field)
{
    m_field = field;
    notify();
}

Dataset* DbFieldLink::dataset() const
{
    return m_dataset;
}

void DbFieldLink::connectDataset()
{
    // Cuts every connection from the previous dataset to this link, so a dataset the source no
    // longer uses cannot trigger notify.
    if (m_dataset)
        disconnect(m_dataset, nullptr, this, nullptr);
    m_dataset = m_source ? m_source->dataset() : nullptr;
    if (m_dataset) {
        connect(m_dataset, &Dataset::afterScroll, this, &DbFieldLink::notify);
        connect(m_dataset, &Dataset::reset, this, &DbFieldLink::notify);
        connect(m_dataset, &Dataset::stateChanged, this, &DbFieldLink::notify);
        connect(m_dataset, &Dataset::rowChanged, this, &DbFieldLink::onRowChanged);
    }
    notify();
}

int DbFieldLink::fieldIndex() const
{
    // Gives -1 with no dataset, a closed one or an empty field name; a name the dataset lacks also
    // gives a negative index, which makes isActive false.
    if (!m_dataset || !m_dataset->isOpen() || m_field.isEmpty())
        return -1;
    return m_dataset->fieldIndex(m_field);
}

bool DbFieldLink::isActive() const
{
    return fieldIndex() >= 0;
}

FieldInfo DbFieldLink::field() const
{
    const int f = fieldIndex();
    return f < 0 ? FieldInfo() : m_dataset->field(f);
}

QVariant DbFieldLink::value()
{
    m_shown = currentValue();
    return m_shown;
}

QVariant DbFieldLink::currentValue() const
{
    const int f = fieldIndex();
    return f < 0 ? QVariant() : m_dataset->value(m_dataset->currentRow(), f);
}

void DbFieldLink::notify()
{
    if (!m_writing)
        emit fieldChanged();
}

void DbFieldLink::onRowChanged(int row)
{
    // Skips rows other than the current one, and the signals caused by this link's own write.
    if (m_writing || !m_dataset || row != m_dataset->currentRow())
        return;
    // Input that is not a value yet stays in the editor while other fields of the row change.
    if (!sameValue(currentValue(), m_shown))
        emit fieldChanged();
}

bool DbFieldLink::write(const QVariant& value)
{
    if (!isActive())
        return false;
    // m_writing stays true through setValue and through the error report in the catch, so notify
    // and onRowChanged ignore what this write sets off.
    FlagGuard guard(m_writing);
    try {
        m_dataset->setValue(m_field, value);
        m_shown = value;
        return true;
    } catch (const DbError& e) {
        reportError(e);
    }
    return false;
}

bool DbFieldLink::beginEdit()
{
    if (!isActive())
        return false;
    // A dataset already in editing state counts as success without calling edit again.
    if (m_dataset->isEditing())
        return true;
    FlagGuard guard(m_writing);
    try {
        m_dataset->edit();
        return true;
    } catch (const DbError& e) {
        reportError(e);
    }
    return false;
}

void DbFieldLink::reportError(const DbError& error)
{
    DbErrorReport::report(m_editor, error);
    emit errorReported(DbErrorWords::of(error).text);
}

void DbFieldLink::reportError(const QString& message)
{
    DbErrorReport::report(m_editor, message);
    emit errorReported(message);
}
