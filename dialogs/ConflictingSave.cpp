/*
 * Saves the row a dataset is editing and turns Firebird conflict errors into questions for the
 * user. addEditorsOf collects, from the editors bound to the dataset, a caption for each field in
 * the order found, and for lookup combos a table from key to name. post() then loops on the
 * dataset's post. While the other transaction is still running, it offers a retry. When the
 * committed row equals the one the edit began from, it rebases silently. Otherwise it shows a
 * field-by-field comparison of before, theirs and mine. Only fields added by addEditorsOf appear
 * in that comparison.
 */
#include "dialogs/ConflictingSave.h"

#include "platform/core/Dataset.h"
#include "platform/core/DbError.h"
#include "platform/core/TransactionOwner.h"
#include "platform/widgets/DbAttachedLabel.h"
#include "platform/widgets/DbEdit.h"
#include "platform/widgets/DbLookupCombo.h"
#include "platform/widgets/MessageBoxes.h"

#include <QDate>
#include <QLocale>
#include <ibase.h>

namespace {

// Example: "&Name " becomes "Name". Mnemonic ampersands and surrounding spaces are dropped, so the
// caption reads as the label shows.
QString captionOf(const QString& labelText)
{
    QString c = labelText;
    c.remove(QLatin1Char('&'));
    return c.trimmed();
}

} // namespace

ConflictingSave::ConflictingSave(Dataset* ds, QWidget* parent) : m_ds(ds), m_parent(parent) {}

bool ConflictingSave::isConflict(const DbError& error)
{
    // Three engine codes count as a conflict: an update conflict, a deadlock and a lock conflict.
    return error.hasCode(isc_update_conflict) || error.hasCode(isc_deadlock) ||
           error.hasCode(isc_lock_conflict);
}

void ConflictingSave::addEditorsOf(const QWidget* root)
{
    if (!root)
        return;
    auto add = [this](const QString& field, const QString& caption) -> FieldView* {
        // Fields are keyed in upper case, so a field bound by two editors is listed once, under
        // the first editor's caption. Editors with no field or no caption are skipped.
        if (field.isEmpty() || caption.isEmpty() || m_fields.contains(field.toUpper()))
            return nullptr;
        m_order << field.toUpper();
        FieldView& v = m_fields[field.toUpper()];
        v.caption = caption;
        return &v;
    };
    for (const DbEdit* e : root->findChildren<DbEdit*>()) {
        if (e->dataset() == m_ds && e->label())
            add(e->dataField(), captionOf(e->label()->text()));
    }
    for (const DbLookupCombo* c : root->findChildren<DbLookupCombo*>()) {
        if (!c->dataSource() || c->dataSource()->dataset() != m_ds || !c->label())
            continue;
        FieldView* v = add(c->dataField(), captionOf(c->label()->text()));
        Dataset* list = c->listSource() ? c->listSource()->dataset() : nullptr;
        // Names are read only when this combo's field was newly added and its list is open.
        // Otherwise its values are shown as they are.
        if (!v || !list || !list->isOpen())
            continue;
        const int key = list->fieldIndex(c->keyField());
        const int name = list->fieldIndex(c->listField());
        if (key < 0 || name < 0)
            continue;
        // Every row of the list is read now, so the names are those the list held at this call.
        for (int r = 0; r < list->recordCount(); ++r)
            v->names.insert(list->value(r, key).toString(), list->value(r, name).toString());
    }
}

ConflictingSave::Outcome ConflictingSave::post()
{
    for (;;) {
        try {
            m_ds->post();
            return Outcome::Saved;
        } catch (const DbError& e) {
            // Only a conflict met while the dataset is in Edit state is handled here. Any other
            // error, or a conflict in another state, goes to the caller unchanged.
            if (!isConflict(e) || m_ds->state() != Dataset::State::Edit)
                throw;
            // The engine words an open change and a saved one alike; only whether the other
            // transaction is still running tells them apart.
            const TransactionOwner owner =
                TransactionOwner::find(*m_ds->database(), e.number(isc_concurrent_transaction));
            // A lock conflict always leads to the retry question, even when no active owning
            // transaction is found.
            if (owner.active || e.hasCode(isc_lock_conflict)) {
                // Retry loops back to post() with everything typed. Cancel leaves the dataset
                // editing.
                if (askToRetry(owner))
                    continue;
                return Outcome::StillEditing;
            }
            // A newer version with the same values (a payment saved for this student locks
            // its row meanwhile): there is nothing to choose between.
            if (sameAsWhenEditingBegan()) {
                // The edit is moved onto the newer version, and the loop posts again without
                // asking.
                m_ds->rebaseEdit();
                continue;
            }
            switch (askAboutNewerVersion()) {
            case TfrmConflict::Choice::SaveMine:
                // The edit is rebased onto their version and posted again. The message from
                // askAboutNewerVersion tells the user what happens to fields they did not change.
                m_ds->rebaseEdit();
                continue;
            case TfrmConflict::Choice::DiscardMine:
                // Cancelling drops the typed values, and rereading shows the row as saved on the
                // other computer.
                m_ds->cancel();
                m_ds->rereadCurrentRow();
                return Outcome::TookTheirs;
            case TfrmConflict::Choice::KeepEditing:
                return Outcome::StillEditing;
            }
        }
    }
}

bool ConflictingSave::sameAsWhenEditingBegan()
{
    const QVector<QVariant> theirs = m_ds->committedValues();
    // An empty committed list never counts as unchanged. changes() shows an empty list as a
    // deleted row.
    return !theirs.isEmpty() && theirs == m_ds->editStartValues();
}

bool ConflictingSave::askToRetry(const TransactionOwner& owner)
{
    const QString who = owner.describe();
    // When describe() gives nothing, the parenthesised owner is left out of the message.
    const QString text =
        QStringLiteral("Эту запись сейчас изменяют на другом компьютере%1, и там изменения ещё "
                       "не сохранены.\n\nДождитесь, пока там сохранят или отменят их, и нажмите "
                       "«Повторить». Всё, что вы ввели, останется в окне.")
            .arg(who.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(who));
    const auto answer = MessageBoxes::ask(
        m_parent, {QStringLiteral("Запись занята"), text, QMessageBox::Information,
                   QMessageBox::Retry | QMessageBox::Cancel, QMessageBox::Retry});
    return answer == QMessageBox::Retry;
}

TfrmConflict::Choice ConflictingSave::askAboutNewerVersion()
{
    const QList<TfrmConflict::Change> list = changes();
    // The edit's start time is shown as hours and minutes only.
    const QString text =
        QStringLiteral("Пока вы редактировали эту запись (с %1), её изменили и сохранили на "
                       "другом компьютере.\n\n«Сохранить мои» запишет ваши изменения поверх "
                       "сохранённых там (поля, которые вы не меняли, останутся, как их сохранили "
                       "там). «Отменить мои» покажет запись, как её сохранили там.")
            .arg(m_ds->editStarted().toString(QStringLiteral("HH:mm")));
    return TfrmConflict::ask(m_parent, text, list);
}

QList<TfrmConflict::Change> ConflictingSave::changes()
{
    const QVector<QVariant> before = m_ds->editStartValues();
    const QVector<QVariant> mine = m_ds->editValues();
    const QVector<QVariant> theirs = m_ds->committedValues();
    QList<TfrmConflict::Change> list;
    const QString gone = QStringLiteral("(запись удалена)");
    // Fields are compared in the order addEditorsOf recorded them.
    for (const QString& field : std::as_const(m_order)) {
        const int f = m_ds->fieldIndex(field);
        // Fields the dataset no longer has, or that lie beyond the value lists, are skipped.
        if (f < 0 || f >= before.size() || f >= mine.size())
            continue;
        const QVariant their = theirs.isEmpty() ? QVariant() : theirs.value(f);
        // A field is left out only when neither side changed it and the row still exists. Example:
        // before 5, mine 5, theirs 7 is listed. When the row is gone, every field is listed.
        if (their == before[f] && mine[f] == before[f] && !theirs.isEmpty())
            continue;
        list << TfrmConflict::Change{m_fields[field].caption, shown(field, before[f]),
                                     theirs.isEmpty() ? gone : shown(field, their),
                                     shown(field, mine[f])};
    }
    return list;
}

QString ConflictingSave::shown(const QString& field, const QVariant& value) const
{
    // A null value shows as a dash in every field, with or without a list.
    if (value.isNull())
        return QStringLiteral("—");
    const FieldView& v = m_fields[field];
    // A key the list does not contain falls back to the key itself.
    if (!v.names.isEmpty())
        return v.names.value(value.toString(), value.toString());
    // Example: a double 1234.5 shows as "1 234,50", with a Russian group separator and decimal
    // comma.
    const QLocale ru(QLocale::Russian, QLocale::Russia);
    switch (value.typeId()) {
    case QMetaType::QDate:
        return value.toDate().toString(QStringLiteral("dd.MM.yyyy"));
    case QMetaType::Double:
        return ru.toString(value.toDouble(), 'f', 2);
    default:
        return value.toString();
    }
}
