/*
 * A combo box whose items are the rows of a list dataset. Each item's text is the list field
 * formatted by DatasetModel, and its data is the key field. m_key is the value that counts:
 * rebuild and setKey both end in showKey, which selects the item carrying that key, or none. When
 * bound, a DbFieldLink brings the field's value in through showField, and userChose writes the
 * picked key back.
 */
#include "platform/widgets/DbLookupCombo.h"

#include "platform/core/DataSource.h"
#include "platform/core/Dataset.h"
#include "platform/core/DatasetModel.h"
#include "platform/widgets/DbAttachedLabel.h"
#include "platform/widgets/DbFieldLink.h"

#include <QAbstractItemView>
#include <QEvent>
#include <QTimer>

namespace {

bool sameKey(const QVariant& a, const QVariant& b)
{
    // NULL matches nothing, not even a row whose key is NULL.
    if (a.isNull() || b.isNull())
        return false;
    // Keys compare as text, so an integer 5 and a string "5" match.
    return a.toString() == b.toString();
}

// Unlike sameKey, two nulls count as the same, so setting null again does not emit keyChanged.
bool sameValue(const QVariant& a, const QVariant& b)
{
    if (a.isNull() || b.isNull())
        return a.isNull() == b.isNull();
    return a.toString() == b.toString();
}

} // namespace

DbLookupCombo::DbLookupCombo(QWidget* parent) : QComboBox(parent), m_link(new DbFieldLink(this))
{
    setEditable(false);
    setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    connect(m_link, &DbFieldLink::fieldChanged, this, &DbLookupCombo::showField);
    connect(m_link, &DbFieldLink::errorReported, this, &DbLookupCombo::errorReported);
    connect(this, &QComboBox::activated, this, &DbLookupCombo::userChose);
    // The list's window hides however it closes (pick, Esc, click outside).
    view()->window()->installEventFilter(this);
}

void DbLookupCombo::setListSource(DataSource* source)
{
    m_listSource = source;
    connectList();
}

void DbLookupCombo::setKeyField(const QString& field)
{
    m_keyField = field;
    rebuild();
}

void DbLookupCombo::setListField(const QString& field)
{
    m_listField = field;
    rebuild();
}

void DbLookupCombo::setDataSource(DataSource* source)
{
    m_link->setDataSource(source);
}

DataSource* DbLookupCombo::dataSource() const
{
    return m_link->dataSource();
}

void DbLookupCombo::setDataField(const QString& field)
{
    m_link->setDataField(field);
}

QString DbLookupCombo::dataField() const
{
    return m_link->dataField();
}

bool DbLookupCombo::bound() const
{
    // Bound needs only a data source and a non-empty field name; whether the field exists is left
    // to the link's isActive.
    return m_link->dataSource() != nullptr && !m_link->dataField().isEmpty();
}

void DbLookupCombo::setLabelText(const QString& text)
{
    if (m_label)
        m_label->setCaption(text);
    else
        m_label = new DbAttachedLabel(this, text);
}

void DbLookupCombo::connectList()
{
    // Cuts the old list dataset's connections before following the source's current one, so a
    // stale list cannot trigger rebuild.
    if (m_list)
        disconnect(m_list, nullptr, this, nullptr);
    m_list = m_listSource ? m_listSource->dataset() : nullptr;
    if (m_list) {
        connect(m_list, &Dataset::reset, this, &DbLookupCombo::rebuild);
        connect(m_list, &Dataset::rowsInserted, this, &DbLookupCombo::rebuild);
        connect(m_list, &Dataset::rowRemoved, this, &DbLookupCombo::rebuild);
        connect(m_list, &Dataset::rowChanged, this, &DbLookupCombo::rebuild);
    }
    rebuild();
}

void DbLookupCombo::rebuild()
{
    // clear() drops every item and the selection but leaves m_key alone; showKey at the end
    // selects that key again among the new rows.
    clear();
    if (m_list && m_list->isOpen()) {
        const int keyCol = m_list->fieldIndex(m_keyField);
        const int textCol = m_list->fieldIndex(m_listField);
        // If either field is missing the list stays empty, and showKey then selects nothing.
        if (keyCol >= 0 && textCol >= 0) {
            const int scale = m_list->field(textCol).scale;
            for (int row = 0; row < m_list->recordCount(); ++row) {
                addItem(DatasetModel::displayText(m_list->value(row, textCol), scale),
                        m_list->value(row, keyCol));
            }
        }
    }
    showKey();
}

void DbLookupCombo::showKey()
{
    int found = -1;
    // When keys repeat the first match wins; with no match the index stays -1, an empty box.
    for (int i = 0; i < count() && found < 0; ++i) {
        if (sameKey(itemData(i), m_key))
            found = i;
    }
    setCurrentIndex(found);
}

void DbLookupCombo::setKey(const QVariant& key)
{
    const bool changed = !sameValue(key, m_key);
    m_key = key;
    showKey();
    if (changed)
        emit keyChanged(m_key);
}

void DbLookupCombo::showField()
{
    if (!bound())
        return;
    // value() also records the value as shown for the link's row-change check; the box is disabled
    // while the field is not active.
    setKey(m_link->value());
    setEnabled(m_link->isActive());
}

void DbLookupCombo::userChose(int index)
{
    if (index < 0)
        return;
    const QVariant key = itemData(index);
    // Picking the row already chosen neither writes nor emits.
    if (sameValue(key, m_key))
        return;
    // Unbound, the key is taken without a write; a failed write selects the item of the unchanged
    // m_key again.
    if (bound() && !m_link->write(key)) {
        showKey();
        return;
    }
    m_key = key;
    emit keyChanged(m_key);
}

bool DbLookupCombo::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Hide && watched == view()->window()) {
        // The list hides before the picked row is taken; report once the key is set.
        QTimer::singleShot(0, this, [this] { emit closeUp(); });
    }
    return QComboBox::eventFilter(watched, event);
}
