#pragma once

#include "platform/core/FieldType.h"

#include <QString>

// The numbers an editor accepts for a field, from -maximum to maximum. The database stores a
// scaled number as a 64-bit integer and multiplies such integers without widening, so a value
// with more digits than the limits allow fails when it is stored, or later, when a statement
// computes a sum or a product from it.
class DbNumberRange
{
  public:
    // No limit.
    DbNumberRange() = default;
    DbNumberRange(double maximum, int decimals);

    // The limit of a field: what its integer type holds, and for a scaled number (and a 64-bit
    // integer) at most ten digits in all, which keeps a sum of such values far from the 64-bit
    // limit. A form whose statements multiply two fields narrows one of them.
    static DbNumberRange forField(const FieldInfo& field);

    bool isBounded() const { return m_bounded; }
    bool contains(double value) const;
    double maximum() const { return m_maximum; }
    int decimals() const { return m_decimals; }
    // "от -99 999 999,99 до 99 999 999,99"
    QString text() const;

  private:
    bool m_bounded = false;
    double m_maximum = 0;
    int m_decimals = 0;
};
