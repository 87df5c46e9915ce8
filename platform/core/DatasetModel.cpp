#include "platform/core/DatasetModel.h"

#include "platform/core/Dataset.h"

#include <QDate>
#include <QDateTime>

DatasetModel::DatasetModel(Dataset* dataset, QObject* parent)
    : QAbstractTableModel(parent), m_dataset(dataset)
{
    connect(dataset, &Dataset::aboutToReset, this, [this] {
        m_resetting = true;
        beginResetModel();
    });
    connect(dataset, &Dataset::reset, this, [this] {
        m_resetting = false;
        endResetModel();
    });
    connect(dataset, &Dataset::rowsAboutToBeInserted, this,
            [this](int first, int last) { beginInsertRows({}, first, last); });
    connect(dataset, &Dataset::rowsInserted, this, [this] { endInsertRows(); });
    connect(dataset, &Dataset::rowAboutToBeRemoved, this,
            [this](int row) { beginRemoveRows({}, row, row); });
    connect(dataset, &Dataset::rowRemoved, this, [this] { endRemoveRows(); });
    connect(dataset, &Dataset::rowChanged, this, [this](int row) {
        if (row >= 0 && columnCount() > 0)
            emit dataChanged(index(row, 0), index(row, columnCount() - 1));
    });
}

int DatasetModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() || m_resetting ? 0 : m_dataset->recordCount();
}

int DatasetModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() || m_resetting ? 0 : m_dataset->fieldCount();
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
    if (role == Qt::DisplayRole)
        return displayText(m_dataset->value(index.row(), index.column()),
                           m_dataset->field(index.column()).scale);
    if (role == Qt::EditRole)
        return m_dataset->value(index.row(), index.column());
    return QVariant();
}

QVariant DatasetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= columnCount())
        return QVariant();
    if (role == Qt::DisplayRole || role == FieldNameRole)
        return m_dataset->field(section).name;
    if (role == FieldTypeRole)
        return int(m_dataset->field(section).type);
    return QVariant();
}

bool DatasetModel::canFetchMore(const QModelIndex& parent) const
{
    return !parent.isValid() && m_dataset->isOpen() && !m_dataset->allFetched();
}

void DatasetModel::fetchMore(const QModelIndex& parent)
{
    if (!parent.isValid())
        m_dataset->fetchMore(100);
}
