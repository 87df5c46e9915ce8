#pragma once

#include <QObject>

class Dataset;

// What grids and editors bind to: one dataset, named as the form knows it.
class DataSource : public QObject
{
    Q_OBJECT
  public:
    explicit DataSource(QObject* parent = nullptr) : QObject(parent) {}
    void setDataset(Dataset* ds) { m_dataset = ds; }
    Dataset* dataset() const { return m_dataset; }

  private:
    Dataset* m_dataset = nullptr;
};
