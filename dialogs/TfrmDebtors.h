#pragma once

#include "data/StudentFilter.h"
#include "platform/report/ReportDocument.h"

#include <QDate>
#include <QDialog>
#include <functional>

class QComboBox;
class QDateEdit;
class QLabel;
class QPushButton;
class QTableView;
class TfrmDebtorsModel;
class TmdData;

// "Должники": the students owing tuition on a date within the faculty, country and course
// filters, largest debt first, with totals; printed through a preview or saved as PDF or XLSX.
class TfrmDebtors : public QDialog
{
    Q_OBJECT
  public:
    // Picks the file to save to (suggested name and the dialog's filter); empty: given up.
    using FileChooser =
        std::function<QString(QWidget* parent, const QString& suggested, const QString& filter)>;

    // The whole command: the window over the data module, shown modally.
    static void run(QWidget* parent, TmdData* md);
    // Replaces the save dialog (tests); an empty function brings it back.
    static void setFileChooser(FileChooser chooser);

    explicit TfrmDebtors(TmdData* md, QWidget* parent = nullptr);

    // Reads the list again for the date and filters shown. Errors are shown in a message box
    // and leave the list empty.
    void reload();
    StudentFilter filter() const;
    QDate date() const;
    TfrmDebtorsModel* model() const { return m_model; }
    // The list as printed and exported: a title with the date and filters, the rows, the totals.
    ReportDocument document() const;
    // Throw ReportError.
    void exportPdf(const QString& path) const;
    void exportXlsx(const QString& path) const;

    QDateEdit* edtDebtDate;
    QComboBox* cbDebtFaculty;
    QComboBox* cbDebtCountry;
    QComboBox* cbDebtCourse;
    QTableView* DBGridDebtors;
    QLabel* lblDebtTotals;
    QLabel* lblDebtRule;
    QPushButton* btnDebtPrint;
    QPushButton* btnDebtPdf;
    QPushButton* btnDebtXlsx;
    QPushButton* btnDebtClose;

  private:
    void fillFilters();
    QString filterText() const;
    void showTotals();
    void print();
    void saveAs(const QString& extension);

    TmdData* m_md;
    TfrmDebtorsModel* m_model;
};
