#pragma once

#include "platform/widgets/DbEdit.h"

#include <QDate>

class DbDatePopup;

// A date editor: mask of two digits, ".", two digits, ".", four digits (the empty editor reads
// "  .  .    " and writes NULL), with a button that drops down a calendar. An impossible date
// is kept in the editor and reported when the editor is left.
class DbDateEdit : public DbEdit
{
    Q_OBJECT
  public:
    explicit DbDateEdit(QWidget* parent = nullptr);

    static constexpr const char* kFormat = "dd.MM.yyyy";
    // Typed dates outside these are typing errors (a year 1024 for 2024); a stored one is shown.
    static inline const QDate kFirstDate{1900, 1, 1};
    static inline const QDate kLastDate{2100, 12, 31};
    static constexpr const char* kEmptyText = "  .  .    ";

    // The date the text stands for (invalid when empty or not a date).
    QDate date() const;
    QToolButton* pickerButton() const { return m_button; }
    // Opens the calendar (as the button does); the popup is created on first use.
    void showPopup();
    DbDatePopup* popup() const { return m_popup; }

  protected:
    QString textFor(const QVariant& value) const override;
    bool parseText(const QString& text, QVariant* value) const override;
    QString invalidInputMessage(const QString& text) const override;
    void fieldShown() override {}
    void keyPressEvent(QKeyEvent* event) override;

  private:
    QToolButton* m_button;
    DbDatePopup* m_popup = nullptr;
};
