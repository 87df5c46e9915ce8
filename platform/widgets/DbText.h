#pragma once

#include <QLabel>

class DataSource;
class DbFieldLink;

// Read-only text of a field of the current row, as grids show it.
class DbText : public QLabel
{
    Q_OBJECT
  public:
    explicit DbText(QWidget* parent = nullptr);

    void setDataSource(DataSource* source);
    DataSource* dataSource() const;
    void setDataField(const QString& field);
    QString dataField() const;

    void setBold(bool bold);
    bool isBold() const { return font().bold(); }
    // Right-aligned (true) or left-aligned text, vertically centred.
    void setRightAligned(bool right);

  private:
    void showField();

    DbFieldLink* m_link;
};
