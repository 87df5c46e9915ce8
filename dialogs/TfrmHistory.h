#pragma once

#include <QDialog>

class AuditEntriesModel;
class QLabel;
class QPushButton;
class QTableView;
class TmdData;

// "История изменений": one student's changes and those of their payments, deleted ones
// included, newest first, each changed column on a line of its own.
class TfrmHistory : public QDialog
{
    Q_OBJECT
  public:
    // Entries read at most; the label says when there are more.
    static constexpr int kLimit = 1000;

    // The whole command: the window over the student's history, shown modally.
    static void showHistory(QWidget* parent, TmdData& data, int studentId);

    TfrmHistory(TmdData& data, int studentId, QWidget* parent = nullptr);

    // Reads the history again. Errors are shown in a message box and leave the list empty.
    void reload();
    AuditEntriesModel* model() const { return m_model; }

    QTableView* tblHistory;
    QLabel* lblHistoryCount;
    QPushButton* btnHistoryClose;

  private:
    TmdData& m_data;
    int m_studentId;
    AuditEntriesModel* m_model;
};
