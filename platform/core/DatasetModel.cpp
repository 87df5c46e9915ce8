/*
 * Adapts a RecordSet into a flat Qt table model. The constructor relays the record set's reset,
 * insert, remove and change signals to the model's begin/end notifications, and rowCount,
 * columnCount and data read straight from the record set. While a reset is under way, m_resetting
 * makes the model report no rows, columns or data. Views pull rows on demand through canFetchMore
 * and fetchMore, 100 at a time. displayText and displayWidth are static and need no model.
 */
#include "platform/core/DatasetModel.h"

#include <QDate>
#include <QDateTime>

DatasetModel::DatasetModel(RecordSet* records, QObject* parent)
    : QAbstractTableModel(parent), m_records(records)
{
    connect(records, &RecordSet::aboutToReset, this, [this] {
        // The flag goes up before beginResetModel and down before endResetModel, so any count or
        // data read after the reset ends sees the refilled record set.
        m_resetting = true;
        beginResetModel();
    });
    connect(records, &RecordSet::reset, this, [this] {
        m_resetting = false;
        endResetModel();
    });
    connect(records, &RecordSet::rowsAboutToBeInserted, this,
            [this](int first, int last) { beginInsertRows({}, first, last); });
    connect(records, &RecordSet::rowsInserted, this, [this] { endInsertRows(); });
    connect(records, &RecordSet::rowAboutToBeRemoved, this,
            [this](int row) { beginRemoveRows({}, row, row); });
    connect(records, &RecordSet::rowRemoved, this, [this] { endRemoveRows(); });
    connect(records, &RecordSet::rowChanged, this, [this](int row) {
        // A negative row is ignored, and so is a table with no columns, where index(row, -1) would
        // be invalid.
        if (row >= 0 && columnCount() > 0)
            emit dataChanged(index(row, 0), index(row, columnCount() - 1));
    });
}

int DatasetModel::rowCount(const QModelIndex& parent) const
{
    // A valid parent would mean a child row, which a flat table never has.
    return parent.isValid() || m_resetting ? 0 : m_records->recordCount();
}

int DatasetModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() || m_resetting ? 0 : m_records->fieldCount();
}

QString DatasetModel::displayText(const QVariant& v, int scale)
{
    if (v.isNull())
        return QString();
    switch (v.typeId()) {
    case QMetaType::QDate:
        return v.toDate().toString(QStringLiteral("dd.MM.yyyy"));
    case QMetaType::QDateTime:
        return v.toDateTime().toString(QStringLiteral("dd.MM.yyyy hh:mm:ss"));
    case QMetaType::Double: {
        // Money shows two decimals; finer scales (rates, products) keep only digits that count.
        QString text = QString::number(v.toDouble(), 'f', scale < -2 ? -scale : 2);
        while (scale < -2 && text.endsWith(QLatin1Char('0')) &&
               text.size() - text.indexOf(QLatin1Char('.')) > 3)
            text.chop(1);
        return text;
    }
    default:
        return v.toString();
    }
}

QVariant DatasetModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || m_resetting)
        return QVariant();
    const QVariant v = m_records->value(index.row(), index.column());
    if (role == Qt::DisplayRole) {
        // Booleans are shown as capitalised words rather than QVariant's lowercase "true"/"false".
        if (v.typeId() == QMetaType::Bool)
            return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
        return displayText(v, m_records->field(index.column()).scale);
    }
    // Editors get the raw value, not the formatted text.
    if (role == Qt::EditRole)
        return v;
    return QVariant();
}

QVariant DatasetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Only horizontal headers inside the current column range have data; row headers get nothing.
    if (orientation != Qt::Horizontal || section < 0 || section >= columnCount())
        return QVariant();
    if (role == Qt::DisplayRole || role == FieldNameRole)
        return m_records->field(section).name;
    if (role == FieldTypeRole)
        return int(m_records->field(section).type);
    return QVariant();
}

bool DatasetModel::canFetchMore(const QModelIndex& parent) const
{
    // Fetching is possible only on the top level while the record set is open and still has rows
    // left.
    return !parent.isValid() && m_records->isOpen() && !m_records->allFetched();
}

void DatasetModel::fetchMore(const QModelIndex& parent)
{
    if (!parent.isValid())
        m_records->fetchMore(100);
}

int DatasetModel::displayWidth(const FieldInfo& field)
{
    // Widths are in characters; a string uses its declared size, and any unlisted type gets 10.
    switch (field.type) {
    case FieldType::String:
        return field.size;
    case FieldType::SmallInt:
        return 6;
    case FieldType::Integer:
        return 11;
    case FieldType::LargeInt:
        return 15;
    case FieldType::Float:
    case FieldType::Bcd:
        return 16;
    case FieldType::Date:
    case FieldType::Time:
        return 10;
    case FieldType::DateTime:
        return 18;
    case FieldType::Boolean:
        return 5;
    default:
        return 10;
    }
}
