#pragma once

#include "data/AuditQuery.h"

#include <QDialog>
#include <functional>

class AuditEntriesModel;
class QComboBox;
class QDateEdit;
class QLabel;
class QPushButton;
class QTableView;
class TmdData;

// "Журнал изменений": the change log of a period, one user's or everybody's, one table's or
// all, newest first; what is shown can be saved as XLSX. At most kLimit entries are read.
class TfrmAuditLog : public QDialog
{
    Q_OBJECT
  public:
    static constexpr int kLimit = 1000;

    // Picks the file to save to (suggested name and the dialog's filter); empty: given up.
    using FileChooser =
        std::function<QString(QWidget* parent, const QString& suggested, const QString& filter)>;

    // The whole command: the window over the log, shown modally.
    static void showAuditLog(QWidget* parent, TmdData& data);
    // Replaces the save dialog (tests); an empty function brings it back.
    static void setFileChooser(FileChooser chooser);

    explicit TfrmAuditLog(TmdData& data, QWidget* parent = nullptr);

    // Reads the users of the period and the log again for the filters shown. Errors are shown
    // in a message box and leave the list empty.
    void reload();
    AuditLogFilter filter() const;
    AuditEntriesModel* model() const { return m_model; }
    // Throws ReportError.
    void exportXlsx(const QString& path) const;

    QDateEdit* edtAuditFrom;
    QDateEdit* edtAuditTo;
    QComboBox* cbAuditUser;
    QComboBox* cbAuditTable;
    QTableView* tblAudit;
    QLabel* lblAuditCount;
    QPushButton* btnAuditXlsx;
    QPushButton* btnAuditClose;

  private:
    void fillUsers(const QStringList& users);
    void readLog();
    void saveXlsx();

    TmdData& m_data;
    AuditEntriesModel* m_model;
};
