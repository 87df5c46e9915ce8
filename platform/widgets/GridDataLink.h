#pragma once

#include "platform/core/FieldType.h"

#include <QObject>
#include <QVariant>

class QAbstractItemModel;

// What a DataGrid needs from the rows it shows: an item model with one column per field
// (DatasetModel's roles) and the row operations. Errors come as DbError.
class GridDataLink : public QObject
{
    Q_OBJECT
  public:
    using QObject::QObject;

    virtual QAbstractItemModel* model() const = 0;
    // The Dataset or MemTable behind the link.
    virtual QObject* dataObject() const = 0;

    virtual bool isActive() const = 0;
    virtual int fieldCount() const = 0;
    virtual FieldInfo field(int i) const = 0;
    // Letter case ignored; -1 when there is no such field.
    virtual int fieldIndex(const QString& name) const = 0;
    virtual bool isCalculated(int field) const
    {
        Q_UNUSED(field);
        return false;
    }

    virtual int rowCount() const = 0;
    virtual bool allFetched() const = 0;
    virtual void fetchAll() = 0;
    virtual int currentRow() const = 0;
    // Posts a pending change first.
    virtual void setCurrentRow(int row) = 0;
    virtual bool isEditing() const = 0;
    virtual bool isInserting() const = 0;

    virtual QVariant value(int row, int field) const = 0;
    // Makes row current, then sets the value (which starts editing).
    virtual void setValue(int row, int field, const QVariant& value) = 0;
    virtual void append() = 0;
    virtual void post() = 0;
    virtual void cancel() = 0;
    virtual void removeCurrent() = 0;
    virtual void sortBy(const QString& fieldName) = 0;

    // Characters a field's values take, for default and fitted column widths.
    static int displayWidth(const FieldInfo& field);

  signals:
    void currentRowChanged();
    void stateChanged();
    void opened();
};
