#pragma once

#include "platform/core/DataSource.h"
#include "platform/core/Dataset.h"
#include "platform/core/FieldType.h"

#include <QObject>
#include <QPointer>
#include <QVariant>

class DbError;

class QWidget;

// Ties one editor to one field of the current row of a data source's dataset: tells the editor
// when to show the field again and writes the editor's values, reporting any failure.
class DbFieldLink : public QObject
{
    Q_OBJECT
  public:
    explicit DbFieldLink(QWidget* editor);

    void setDataSource(DataSource* source);
    DataSource* dataSource() const { return m_source; }
    void setDataField(const QString& field);
    QString dataField() const { return m_field; }

    Dataset* dataset() const;
    // The dataset is open and has the field.
    bool isActive() const;
    // Description of the field; empty while not active.
    FieldInfo field() const;
    // The field's value in the current row (invalid when there is no row); remembered as shown.
    QVariant value();
    // The same without remembering it.
    QVariant currentValue() const;

    // Writes the value into the current row (the dataset enters editing state by itself).
    // A failure is reported and gives false.
    bool write(const QVariant& value);
    // Puts the dataset into editing state without changing a value (input that is not a value
    // yet still starts the edit).
    bool beginEdit();
    void reportError(const QString& message);
    void reportError(const DbError& error);

  signals:
    // The editor should show value() again: the row moved, the set reopened or changed state,
    // or someone else changed this field.
    void fieldChanged();
    void errorReported(const QString& message);

  private:
    void connectDataset();
    void onRowChanged(int row);
    void notify();
    int fieldIndex() const;

    QWidget* m_editor;
    QPointer<DataSource> m_source;
    QPointer<Dataset> m_dataset;
    QString m_field;
    QVariant m_shown;
    bool m_writing = false;
};
