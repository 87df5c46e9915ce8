#pragma once

#include "dialogs/RecordDialog.h"

class TmdData;
class DbCalcEdit;
class DbDateEdit;
class DbLookupCombo;
class DbText;
class QLabel;
class QPushButton;
class QToolButton;

// The payment dialog: one payment of the current student (the current row of SQLPays),
// edited in place, with the total and the rouble amounts as the database last computed them.
// The caller sets the row's state before showing it and posts or cancels after.
class TfrmEditPay : public RecordDialog
{
    Q_OBJECT
  public:
    explicit TfrmEditPay(TmdData* md, QWidget* parent = nullptr);

    // Opens the payment source list and puts the focus into the tuition amount.
    void FormShow();
    // Closes the payment source list.
    void FormClose();

    // Closing by any way (OK, Cancel, Esc, the title bar) runs FormClose.
    void done(int result) override;

    TmdData* mdData;
    DbCalcEdit* edtSumma;
    DbDateEdit* sDBDateEdit1;
    QPushButton* sBitBtn1;
    QPushButton* sBitBtn2;
    DbCalcEdit* sDBCalcEdit1;
    DbCalcEdit* sDBCalcEdit2;
    DbLookupCombo* sDBLookupComboBox1;
    QLabel* sLabel2;
    DbText* sDBText2;
    DbText* sDBText3;
    QLabel* sLabel1;
    DbText* sDBText1;
    QToolButton* sSpeedButton1;

    // "Оплата в", 21 blanks, "долларах", 28 blanks, "рублях".
    static QString headingText();

  protected:
    void showEvent(QShowEvent* event) override;
    // A payment has a sum, none negative, and a rate above zero to turn it into roubles.
    Problem checkRecord() const override;
};
