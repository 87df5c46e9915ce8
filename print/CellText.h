#pragma once

#include <QLocale>
#include <QStyledItemDelegate>

// Shows values as a grid cell without a display format does.
class CellText : public QStyledItemDelegate
{
  public:
    QString operator()(const QVariant& value) const { return displayText(value, m_locale); }

  private:
    QLocale m_locale;
};
