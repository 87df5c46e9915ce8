/*
 * Shows one student's audit history in a modal window. showHistory builds the dialog, fills it
 * with reload and then runs it. reload reads a page of entries and the key names through an
 * AuditQuery and passes both to the AuditEntriesModel behind the table. It then derives the window
 * title and the count label from the same entries. The student id and the data module are fixed
 * when the dialog is built.
 */
#include "dialogs/TfrmHistory.h"

#include "data/AuditQuery.h"
#include "data/TmdData.h"
#include "dialogs/AuditEntriesModel.h"
#include "dialogs/AuditGrid.h"
#include "platform/core/DbError.h"
#include "platform/widgets/MessageBoxes.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

void TfrmHistory::showHistory(QWidget* parent, TmdData& data, int studentId)
{
    TfrmHistory window(data, studentId, parent);
    // Reloading before exec sets the title, the label and the selected row before the window first
    // appears.
    window.reload();
    window.exec();
}

TfrmHistory::TfrmHistory(TmdData& data, int studentId, QWidget* parent)
    : QDialog(parent), m_data(data), m_studentId(studentId),
      m_model(new AuditEntriesModel(false, this))
{
    setObjectName(QStringLiteral("frmHistory"));
    setWindowTitle(QStringLiteral("История изменений"));
    resize(1000, 560);

    tblHistory = new QTableView(this);
    tblHistory->setObjectName(QStringLiteral("tblHistory"));
    tblHistory->setModel(m_model);
    AuditGrid::setUp(tblHistory);

    lblHistoryCount = new QLabel(this);
    lblHistoryCount->setObjectName(QStringLiteral("lblHistoryCount"));
    btnHistoryClose = new QPushButton(QStringLiteral("Закрыть"), this);
    btnHistoryClose->setObjectName(QStringLiteral("btnHistoryClose"));

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(lblHistoryCount, 1);
    bottom->addWidget(btnHistoryClose);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tblHistory, 1);
    layout->addLayout(bottom);

    connect(btnHistoryClose, &QPushButton::clicked, this, &QDialog::accept);
}

void TfrmHistory::reload()
{
    // If the query throws, page and names keep the values they were declared with and are still
    // passed to the model below. The error is shown and the method carries on.
    AuditPage page;
    AuditText::KeyNames names;
    try {
        const AuditQuery query(m_data.DB);
        page = query.studentHistory(m_studentId, kLimit);
        names = query.keyNames();
    } catch (const DbError& e) {
        MessageBoxes::error(this, e);
    }
    m_model->setEntries(page.entries, names);
    QString name;
    // The title uses the first entry with a non-empty studentName. If no entry has one, the title
    // stays without a name.
    for (const AuditEntry& e : std::as_const(page.entries)) {
        if (!e.studentName.isEmpty()) {
            name = e.studentName;
            break;
        }
    }
    setWindowTitle(name.isEmpty() ? QStringLiteral("История изменений")
                                  : QStringLiteral("История изменений: %1").arg(name));
    // There are three cases: no entries; page.more set, where the read stopped at kLimit and the
    // label says only the latest N are shown; otherwise the full count.
    if (page.entries.isEmpty())
        lblHistoryCount->setText(QStringLiteral("Изменений не записано"));
    else if (page.more)
        lblHistoryCount->setText(
            QStringLiteral("Показаны последние %1 изменений").arg(page.entries.size()));
    else
        lblHistoryCount->setText(QStringLiteral("Изменений: %1").arg(page.entries.size()));
    // Row 0 is selected only when the model has rows, so an empty list has no selection.
    if (m_model->rowCount() > 0)
        tblHistory->selectRow(0);
}
