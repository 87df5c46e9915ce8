#pragma once

#include <QHash>
#include <QVariant>
#include <QWidget>

class DataGrid;

// The sums row under the register's grid: values the database summed over the whole filtered
// set, each drawn under the grid's column of its field, so the grid never reads every row.
class PayRegisterFooter : public QWidget
{
    Q_OBJECT
  public:
    explicit PayRegisterFooter(DataGrid* grid, QWidget* parent = nullptr);

    // Field name → sum; a field without a value shows nothing.
    void setValues(const QHash<QString, QVariant>& values);
    QVariant value(const QString& field) const { return m_values.value(field.toUpper()); }
    // The text drawn under the column of field, empty when none.
    QString text(const QString& field) const;
    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    DataGrid* m_grid;
    QHash<QString, QVariant> m_values;
};
