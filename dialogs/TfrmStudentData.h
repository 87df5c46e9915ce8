#pragma once

#include "dialogs/RecordDialog.h"

class TmdData;
class DataSource;
class Dataset;
class DbDateEdit;
class DbEdit;
class DbLookupCombo;
class QPushButton;

// The student card: the main particulars of the current student of SQLStudents, edited in
// place. The caller sets the row's state before showing it and posts or cancels after.
class TfrmStudentData : public RecordDialog
{
    Q_OBJECT
  public:
    explicit TfrmStudentData(TmdData* md, QWidget* parent = nullptr);

    // Opens the dialog's own faculty list.
    void FormCreate();
    // Reads the faculty list again (faculties added since the last showing appear) and puts
    // the focus into the surname.
    void FormShow();

    TmdData* mdData;
    DbEdit* sDBEdit1;
    DbEdit* sDBEdit2;
    DbEdit* sDBEdit3;
    DbDateEdit* sDBDateEdit1;
    DbEdit* sDBEdit4;
    DbDateEdit* sDBDateEdit2;
    DbLookupCombo* sDBLookupComboBox1;
    QPushButton* sBitBtn2;
    QPushButton* sBitBtn1;
    Dataset* SQLFacultiesList;
    DataSource* DataFacultiesList;

  protected:
    void showEvent(QShowEvent* event) override;
    Problem checkRecord() const override;
};
