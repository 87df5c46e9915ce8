/*
 * A plain-text label that shows a field of the current row again each time its DbFieldLink emits
 * fieldChanged, formatted by DatasetModel::displayText with the field's scale.
 */
#include "platform/widgets/DbText.h"

#include "platform/core/DatasetModel.h"
#include "platform/widgets/DbFieldLink.h"

DbText::DbText(QWidget* parent) : QLabel(parent), m_link(new DbFieldLink(this))
{
    setTextFormat(Qt::PlainText);
    connect(m_link, &DbFieldLink::fieldChanged, this, &DbText::showField);
}

void DbText::setDataSource(DataSource* source)
{
    m_link->setDataSource(source);
}

DataSource* DbText::dataSource() const
{
    return m_link->dataSource();
}

void DbText::setDataField(const QString& field)
{
    m_link->setDataField(field);
}

QString DbText::dataField() const
{
    return m_link->dataField();
}

void DbText::setBold(bool bold)
{
    QFont f = font();
    f.setBold(bold);
    setFont(f);
}

void DbText::setRightAligned(bool right)
{
    setAlignment((right ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
}

void DbText::showField()
{
    // With no active field, value() is invalid and field() is an empty FieldInfo, so the scale
    // passed is its default.
    setText(DatasetModel::displayText(m_link->value(), m_link->field().scale));
}
