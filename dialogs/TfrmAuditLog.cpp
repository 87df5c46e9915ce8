/*
 * Lets the user browse the change log by period, user and table, and save the shown entries as an
 * XLSX file. The two date fields and two combo boxes make up the filter. A date change re-reads
 * both the users of the period and the log, while a combo change re-reads only the log. Reading
 * fills the entries model behind the grid, the count line and the save button's state. Saving
 * writes that model, so the file holds what the grid shows; the save-file chooser is one
 * process-wide function that tests can replace.
 */
#include "dialogs/TfrmAuditLog.h"

#include "data/AuditText.h"
#include "data/TmdData.h"
#include "dialogs/AuditEntriesModel.h"
#include "dialogs/AuditGrid.h"
#include "dialogs/AuditXlsxExport.h"
#include "platform/core/DbError.h"
#include "platform/report/ReportError.h"
#include "platform/widgets/MessageBoxes.h"

#include <QComboBox>
#include <QDateEdit>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace {

TfrmAuditLog::FileChooser& chooser()
{
    // One chooser is shared by every window; while it is empty, saveXlsx uses the standard save
    // dialog.
    static TfrmAuditLog::FileChooser c;
    return c;
}

QDateEdit* dateEdit(QWidget* parent, const char* name, const QDate& date)
{
    auto* e = new QDateEdit(date, parent);
    e->setObjectName(QLatin1String(name));
    e->setCalendarPopup(true);
    e->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    // The log is read when the date is finished (Enter, leaving the field, the calendar).
    e->setKeyboardTracking(false);
    return e;
}

} // namespace

void TfrmAuditLog::showAuditLog(QWidget* parent, TmdData& data)
{
    TfrmAuditLog window(data, parent);
    // Nothing is read on construction, so the log is read here before the window appears.
    window.reload();
    window.exec();
}

void TfrmAuditLog::setFileChooser(FileChooser c)
{
    chooser() = std::move(c);
}

TfrmAuditLog::TfrmAuditLog(TmdData& data, QWidget* parent)
    : QDialog(parent), m_data(data), m_model(new AuditEntriesModel(true, this))
{
    setObjectName(QStringLiteral("frmAuditLog"));
    setWindowTitle(QStringLiteral("Журнал изменений"));
    resize(1150, 640);

    const QDate today = QDate::currentDate();
    // The period opens as the last 30 days up to today.
    edtAuditFrom = dateEdit(this, "edtAuditFrom", today.addDays(-30));
    edtAuditTo = dateEdit(this, "edtAuditTo", today);
    cbAuditUser = new QComboBox(this);
    cbAuditUser->setObjectName(QStringLiteral("cbAuditUser"));
    cbAuditUser->setMinimumContentsLength(16);
    // The first item of each combo carries an empty string, which the filter takes as no
    // restriction by user or table.
    cbAuditUser->addItem(QStringLiteral("<Все пользователи>"), QString());
    cbAuditTable = new QComboBox(this);
    cbAuditTable->setObjectName(QStringLiteral("cbAuditTable"));
    cbAuditTable->addItem(QStringLiteral("<Все таблицы>"), QString());
    for (const QString& table : AuditText::tables())
        cbAuditTable->addItem(AuditText::tableTitle(table), table);

    tblAudit = new QTableView(this);
    tblAudit->setObjectName(QStringLiteral("tblAudit"));
    tblAudit->setModel(m_model);
    AuditGrid::setUp(tblAudit);

    lblAuditCount = new QLabel(this);
    lblAuditCount->setObjectName(QStringLiteral("lblAuditCount"));
    btnAuditXlsx = new QPushButton(QStringLiteral("Сохранить в XLSX..."), this);
    btnAuditXlsx->setObjectName(QStringLiteral("btnAuditXlsx"));
    btnAuditClose = new QPushButton(QStringLiteral("Закрыть"), this);
    btnAuditClose->setObjectName(QStringLiteral("btnAuditClose"));
    // Enter in a filter applies it; it must not press a button and close the window.
    for (QPushButton* b : {btnAuditXlsx, btnAuditClose}) {
        b->setAutoDefault(false);
        b->setDefault(false);
    }

    auto* filters = new QHBoxLayout;
    const auto labelled = [&](const QString& caption, QWidget* w) {
        auto* label = new QLabel(caption, this);
        label->setBuddy(w);
        filters->addWidget(label);
        filters->addWidget(w);
    };
    labelled(QStringLiteral("&С"), edtAuditFrom);
    labelled(QStringLiteral("&по"), edtAuditTo);
    labelled(QStringLiteral("&Пользователь"), cbAuditUser);
    labelled(QStringLiteral("&Таблица"), cbAuditTable);
    filters->addStretch();

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(lblAuditCount, 1);
    bottom->addWidget(btnAuditXlsx);
    bottom->addWidget(btnAuditClose);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(filters);
    layout->addWidget(tblAudit, 1);
    layout->addLayout(bottom);

    // The period decides which users are listed, so a date change refreshes the user list as well
    // as the log.
    connect(edtAuditFrom, &QDateEdit::dateChanged, this, &TfrmAuditLog::reload);
    connect(edtAuditTo, &QDateEdit::dateChanged, this, &TfrmAuditLog::reload);
    // A user or table change keeps the period's user list and only reads the log with the new
    // filter.
    connect(cbAuditUser, &QComboBox::currentIndexChanged, this, &TfrmAuditLog::readLog);
    connect(cbAuditTable, &QComboBox::currentIndexChanged, this, &TfrmAuditLog::readLog);
    connect(btnAuditXlsx, &QPushButton::clicked, this, &TfrmAuditLog::saveXlsx);
    connect(btnAuditClose, &QPushButton::clicked, this, &QDialog::accept);
}

AuditLogFilter TfrmAuditLog::filter() const
{
    AuditLogFilter f;
    f.from = edtAuditFrom->date();
    f.to = edtAuditTo->date();
    f.user = cbAuditUser->currentData().toString();
    f.table = cbAuditTable->currentData().toString();
    return f;
}

void TfrmAuditLog::fillUsers(const QStringList& users)
{
    // Rebuilding the list fires no index change, so the log is not read from here; reload reads it
    // once afterwards.
    const QSignalBlocker block(cbAuditUser);
    const QString current = cbAuditUser->currentData().toString();
    // Every item after the first, "all users", is dropped.
    while (cbAuditUser->count() > 1)
        cbAuditUser->removeItem(1);
    for (const QString& u : users)
        cbAuditUser->addItem(u, u);
    // The chosen user stays chosen even with no entries in the new period.
    if (!current.isEmpty() && cbAuditUser->findData(current) < 0)
        cbAuditUser->addItem(current, current);
    // findData gives -1 when nothing matches, and the max turns that into the first item, so an
    // empty or lost current choice lands on "all users".
    cbAuditUser->setCurrentIndex(std::max(0, cbAuditUser->findData(current)));
}

void TfrmAuditLog::reload()
{
    try {
        // A failed user query leaves the list as it was and still goes on to read the log.
        fillUsers(AuditQuery(m_data.DB).users(edtAuditFrom->date(), edtAuditTo->date()));
    } catch (const DbError& e) {
        MessageBoxes::error(this, e);
    }
    readLog();
}

void TfrmAuditLog::readLog()
{
    // If the query throws, page and names keep their default state and are still handed to the
    // model, replacing the rows shown before.
    AuditPage page;
    AuditText::KeyNames names;
    try {
        const AuditQuery query(m_data.DB);
        page = query.log(filter(), kLimit);
        names = query.keyNames();
    } catch (const DbError& e) {
        MessageBoxes::error(this, e);
    }
    m_model->setEntries(page.entries, names);
    // more comes from the query; when set, the count line says only the latest entries are shown
    // and how to narrow the search.
    if (page.more)
        lblAuditCount->setText(QStringLiteral("Показаны последние %1 записей; чтобы увидеть "
                                              "более ранние, сократите период или выберите "
                                              "пользователя или таблицу")
                                   .arg(page.entries.size()));
    else
        lblAuditCount->setText(QStringLiteral("Записей: %1").arg(page.entries.size()));
    // Saving is offered only with something in the grid.
    btnAuditXlsx->setEnabled(!page.entries.isEmpty());
}

void TfrmAuditLog::exportXlsx(const QString& path) const
{
    AuditXlsxExport::write(*m_model, QStringLiteral("Журнал изменений"), path);
}

void TfrmAuditLog::saveXlsx()
{
    // The suggested file name holds the period's two dates in year-month-day form.
    const QString suggested = QStringLiteral("Журнал изменений %1 - %2.xlsx")
                                  .arg(edtAuditFrom->date().toString(QStringLiteral("yyyy-MM-dd")),
                                       edtAuditTo->date().toString(QStringLiteral("yyyy-MM-dd")));
    const QString filterText = QStringLiteral("Книга Excel (*.xlsx)");
    // A chooser set by tests takes the place of the file dialog, with the same suggested name and
    // filter.
    const QString path = chooser()
                             ? chooser()(this, suggested, filterText)
                             : QFileDialog::getSaveFileName(this, QString(), suggested, filterText);
    // An empty path means the user gave up.
    if (path.isEmpty())
        return;
    try {
        exportXlsx(path);
    } catch (const ReportError& e) {
        // Export errors are shown as a message and the window stays open.
        MessageBoxes::error(this, e.message());
    }
}
