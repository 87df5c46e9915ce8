#pragma once

#include "platform/widgets/DbDateEdit.h"

#include <QDate>

// A date box bound to no field: the contract dates of the filter, which only keep their value.
class FilterDateEdit : public DbDateEdit
{
    Q_OBJECT
  public:
    explicit FilterDateEdit(QWidget* parent = nullptr);
    // An invalid date empties the box.
    void setDate(const QDate& date);
};
