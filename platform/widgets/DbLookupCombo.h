#pragma once

#include "platform/core/DataSource.h"
#include "platform/core/Dataset.h"
#include <QComboBox>
#include <QPointer>
#include <QVariant>

class DbAttachedLabel;
class DbFieldLink;

// A drop-down list of the rows of a list data source, showing each row's list field and
// standing for its key field. Bound to a data field, the chosen row's key is written into
// the field and the field's value picks the row shown (nothing when no row has that key).
// Unbound, it is a key chooser: key(), setKey(), keyChanged and closeUp.
class DbLookupCombo : public QComboBox
{
    Q_OBJECT
  public:
    explicit DbLookupCombo(QWidget* parent = nullptr);

    void setListSource(DataSource* source);
    DataSource* listSource() const { return m_listSource; }
    void setKeyField(const QString& field);
    QString keyField() const { return m_keyField; }
    void setListField(const QString& field);
    QString listField() const { return m_listField; }

    // Optional binding of the key to a field of a data source's current row.
    void setDataSource(DataSource* source);
    DataSource* dataSource() const;
    void setDataField(const QString& field);
    QString dataField() const;

    // Caption shown to the left of the box, 5 pixels away; created on first use.
    void setLabelText(const QString& text);
    DbAttachedLabel* label() const { return m_label; }

    // The key (kept as set even when no row has it; invalid when none is chosen).
    QVariant key() const { return m_key; }
    // Shows the row with this key, or nothing; does not write the bound field.
    void setKey(const QVariant& key);

  signals:
    // The key changed, by the user or by setKey().
    void keyChanged(const QVariant& key);
    // The drop-down list closed, whether or not the choice changed; the key is already set.
    void closeUp();
    // A failed write of the bound field, after it has gone to DbErrorReport.
    void errorReported(const QString& message);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void connectList();
    void rebuild();
    void showKey();
    void showField();
    void userChose(int index);
    bool bound() const;

    DbFieldLink* m_link;
    DbAttachedLabel* m_label = nullptr;
    QPointer<DataSource> m_listSource;
    QPointer<Dataset> m_list;
    QString m_keyField;
    QString m_listField;
    QVariant m_key;
};
