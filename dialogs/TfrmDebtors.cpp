/*
 * Builds the debtors window, reads the balance register again whenever the date or any filter box
 * changes, and turns the grid's rows into a report document for the preview and for the PDF and
 * XLSX exports. The three filter boxes are filled from the data module's filter datasets, with the
 * all entry moved to the top. filter() and date() read those boxes back for each reload and for
 * the report title. TfrmDebtorsModel holds the rows and their sums, and document() rebuilds the
 * whole report from that model on each call, so printing and both exports show what the grid
 * shows. The save dialog can be replaced through a process-wide chooser.
 */
#include "dialogs/TfrmDebtors.h"

#include "data/BalanceQuery.h"
#include "data/ContractBalance.h"
#include "data/TmdData.h"
#include "db/PaySummarySchema.h"
#include "dialogs/TfrmDebtorsModel.h"
#include "platform/core/Dataset.h"
#include "platform/core/DbError.h"
#include "platform/report/Report.h"
#include "platform/report/ReportError.h"
#include "platform/report/ReportPdfExport.h"
#include "platform/report/ReportXlsxExport.h"
#include "platform/widgets/MessageBoxes.h"
#include "platform/widgets/ReportPreview.h"

#include <QComboBox>
#include <QDateEdit>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// Process-wide, created on first use and shared by every window; while it holds no function,
// saveAs falls back to QFileDialog.
TfrmDebtors::FileChooser& chooser()
{
    static TfrmDebtors::FileChooser c;
    return c;
}

// Column widths of the printed list in millimetres, by model column.
const double kPrintWidthsMm[] = {30, 22, 28, 40, 12, 24, 24, 24, 24, 34};

// Each list of the filter: its rows' keys and names, "all" first as the data module reads it.
void fill(QComboBox* box, Dataset* list, const char* key, const char* name)
{
    // Cleared first so that a repeated fill replaces the items instead of adding to them; with no
    // dataset the box stays empty.
    box->clear();
    if (!list)
        return;
    // Field positions are looked up once by name; after that each record gives one item, with its
    // name as text and its key as item data, which filter() reads back.
    const int k = list->fieldIndex(QString::fromLatin1(key));
    const int n = list->fieldIndex(QString::fromLatin1(name));
    for (int r = 0; r < list->recordCount(); ++r) {
        const QVariant id = list->value(r, k);
        const QVariant text = list->value(r, n);
        // A null name gets the no-course caption, and its key is still stored as item data.
        box->addItem(text.isNull() ? QStringLiteral("<Без курса>") : text.toString(), id);
    }
}

// The entry meaning all goes first, wherever the list's order put it.
void allFirst(QComboBox* box, int allKey)
{
    // Finds the first item whose data is non-null and equals allKey; null data is skipped before
    // toInt, because a null QVariant converts to 0 and would otherwise match an allKey of 0.
    int i = 0;
    while (i < box->count() && !(!box->itemData(i).isNull() && box->itemData(i).toInt() == allKey))
        ++i;
    // Moves only when a match is found and is not already first; if nothing matches, the order
    // stays as the dataset gave it.
    if (i > 0 && i < box->count()) {
        const QString text = box->itemText(i);
        const QVariant data = box->itemData(i);
        box->removeItem(i);
        box->insertItem(0, text, data);
    }
    // Either way the first item is selected, or none in an empty box, so the box starts on the all
    // entry whenever one exists.
    box->setCurrentIndex(box->count() ? 0 : -1);
}

} // namespace

// The window lives on the stack for the modal session; reload comes before exec because building
// the window fills only the filters, not the grid.
void TfrmDebtors::run(QWidget* parent, TmdData* md)
{
    TfrmDebtors window(md, parent);
    window.reload();
    window.exec();
}

// Moves the function into the shared slot; every later saveAs, in any window, uses it.
void TfrmDebtors::setFileChooser(FileChooser c)
{
    chooser() = std::move(c);
}

// Widgets are built and laid out, the filters are filled, and only then are the signals connected,
// so filling the boxes here cannot trigger reload; the caller runs the first reload.
TfrmDebtors::TfrmDebtors(TmdData* md, QWidget* parent)
    : QDialog(parent), m_md(md), m_model(new TfrmDebtorsModel(this))
{
    // Object names let findChild locate each widget by name.
    setObjectName(QStringLiteral("frmDebtors"));
    setWindowTitle(QStringLiteral("Должники"));
    resize(1000, 600);

    edtDebtDate = new QDateEdit(QDate::currentDate(), this);
    edtDebtDate->setObjectName(QStringLiteral("edtDebtDate"));
    edtDebtDate->setCalendarPopup(true);
    edtDebtDate->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    // The whole register is read again per date: not for every digit typed.
    edtDebtDate->setKeyboardTracking(false);
    cbDebtFaculty = new QComboBox(this);
    cbDebtFaculty->setObjectName(QStringLiteral("cbDebtFaculty"));
    cbDebtCountry = new QComboBox(this);
    cbDebtCountry->setObjectName(QStringLiteral("cbDebtCountry"));
    cbDebtCourse = new QComboBox(this);
    cbDebtCourse->setObjectName(QStringLiteral("cbDebtCourse"));

    DBGridDebtors = new QTableView(this);
    DBGridDebtors->setObjectName(QStringLiteral("DBGridDebtors"));
    DBGridDebtors->setModel(m_model);
    // Whole rows are selected and no cell can be edited, because the grid only shows query
    // results.
    DBGridDebtors->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGridDebtors->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGridDebtors->verticalHeader()->setDefaultSectionSize(20);
    DBGridDebtors->verticalHeader()->hide();
    DBGridDebtors->horizontalHeader()->setStretchLastSection(true);

    lblDebtTotals = new QLabel(this);
    lblDebtTotals->setObjectName(QStringLiteral("lblDebtTotals"));
    lblDebtRule = new QLabel(ContractBalance::ruleText(), this);
    lblDebtRule->setObjectName(QStringLiteral("lblDebtRule"));
    lblDebtRule->setWordWrap(true);

    btnDebtPrint = new QPushButton(QStringLiteral("Печать"), this);
    btnDebtPrint->setObjectName(QStringLiteral("btnDebtPrint"));
    btnDebtPdf = new QPushButton(QStringLiteral("PDF"), this);
    btnDebtPdf->setObjectName(QStringLiteral("btnDebtPdf"));
    btnDebtXlsx = new QPushButton(QStringLiteral("XLSX"), this);
    btnDebtXlsx->setObjectName(QStringLiteral("btnDebtXlsx"));
    btnDebtClose = new QPushButton(QStringLiteral("Закрыть"), this);
    btnDebtClose->setObjectName(QStringLiteral("btnDebtClose"));

    auto* filters = new QHBoxLayout;
    const auto labelled = [&](const QString& caption, QWidget* w) {
        auto* label = new QLabel(caption, this);
        label->setBuddy(w);
        filters->addWidget(label);
        filters->addWidget(w);
    };
    labelled(QStringLiteral("Долг на"), edtDebtDate);
    labelled(QStringLiteral("Факультет"), cbDebtFaculty);
    labelled(QStringLiteral("Страна"), cbDebtCountry);
    labelled(QStringLiteral("Курс"), cbDebtCourse);
    filters->addStretch();

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnDebtPrint);
    buttons->addWidget(btnDebtPdf);
    buttons->addWidget(btnDebtXlsx);
    buttons->addStretch();
    buttons->addWidget(btnDebtClose);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(filters);
    // Stretch factor 1 gives the grid all the height the other rows leave.
    layout->addWidget(DBGridDebtors, 1);
    layout->addWidget(lblDebtTotals);
    layout->addWidget(lblDebtRule);
    layout->addLayout(buttons);

    fillFilters();

    // Any change of the date or of a filter box reads the register again.
    connect(edtDebtDate, &QDateEdit::dateChanged, this, &TfrmDebtors::reload);
    for (QComboBox* box : {cbDebtFaculty, cbDebtCountry, cbDebtCourse})
        connect(box, &QComboBox::currentIndexChanged, this, &TfrmDebtors::reload);
    connect(btnDebtPrint, &QPushButton::clicked, this, &TfrmDebtors::print);
    connect(btnDebtPdf, &QPushButton::clicked, this, [this] { saveAs(QStringLiteral("pdf")); });
    connect(btnDebtXlsx, &QPushButton::clicked, this, [this] { saveAs(QStringLiteral("xlsx")); });
    // Close accepts the dialog; run ignores the result.
    connect(btnDebtClose, &QPushButton::clicked, this, &QDialog::accept);
}

void TfrmDebtors::fillFilters()
{
    // The blockers keep currentIndexChanged silent while the boxes are cleared and refilled, so no
    // reload runs per added item.
    const QSignalBlocker a(cbDebtFaculty), b(cbDebtCountry), c(cbDebtCourse);
    try {
        for (Dataset* list :
             {m_md->SQLFilterFaculties, m_md->SQLFilterCountries, m_md->SQLFilterCourses}) {
            // Each list is opened only if it is closed, so a dataset that is already open is left
            // as it is.
            if (!list->isOpen())
                list->open();
        }
    } catch (const DbError& e) {
        // The error is shown, and filling still runs over all three lists afterwards.
        MessageBoxes::error(this, e);
    }
    fill(cbDebtFaculty, m_md->SQLFilterFaculties, "ID", "NAME_FACULTY");
    fill(cbDebtCountry, m_md->SQLFilterCountries, "ID", "NAME_COUNTRY");
    fill(cbDebtCourse, m_md->SQLFilterCourses, "ID_COURSE", "NUM_COURSE");
    allFirst(cbDebtFaculty, StudentFilter::AllFaculties);
    allFirst(cbDebtCountry, StudentFilter::AllCountries);
    allFirst(cbDebtCourse, StudentFilter::AllCourses);
}

StudentFilter TfrmDebtors::filter() const
{
    // Starts from StudentFilter's defaults and overrides each field only when its box has a
    // selection, so an empty box leaves the default in place.
    StudentFilter f;
    if (cbDebtFaculty->currentIndex() >= 0)
        f.faculty = cbDebtFaculty->currentData().toInt();
    if (cbDebtCountry->currentIndex() >= 0)
        f.country = cbDebtCountry->currentData().toInt();
    if (cbDebtCourse->currentIndex() >= 0) {
        const QVariant course = cbDebtCourse->currentData();
        // A null key becomes std::nullopt rather than the 0 that toInt would give.
        f.course = course.isNull() ? std::nullopt : std::optional<int>(course.toInt());
    }
    return f;
}

QDate TfrmDebtors::date() const
{
    return edtDebtDate->date();
}

void TfrmDebtors::reload()
{
    try {
        // The third argument is true when the database schema is at PaySummarySchema::kVersion or
        // newer.
        m_model->setRows(
            BalanceQuery(m_md->DB, m_md->Tr, m_md->schemaVersion() >= PaySummarySchema::kVersion)
                .debtors(date(), filter()));
    } catch (const DbError& e) {
        // On failure the grid is emptied before the message appears, so rows from the previous
        // date or filter do not stay on screen.
        m_model->setRows({});
        MessageBoxes::error(this, e);
    }
    // Column sizing and the totals run on both paths, so after an error the label shows zero
    // debtors and zero sums.
    DBGridDebtors->resizeColumnsToContents();
    showTotals();
}

void TfrmDebtors::showTotals()
{
    // The model gives the sums in cents, and the debt is their difference: for example, due 150000
    // and paid 50000 give 100000 cents, all formatted by ContractBalance::money.
    const qint64 due = m_model->totalDue();
    const qint64 paid = m_model->totalPaid();
    lblDebtTotals->setText(QStringLiteral("Должников: %1 · начислено %2 · оплачено %3 · долг %4")
                               .arg(m_model->rowCount())
                               .arg(ContractBalance::money(due), ContractBalance::money(paid),
                                    ContractBalance::money(due - paid)));
}

QString TfrmDebtors::filterText() const
{
    // Each filter prints as its caption and its value: the word for all when the filter holds the
    // all key, otherwise the box's visible text; the three parts are joined with semicolons.
    const auto part = [](const QString& caption, const QComboBox* box, bool all) {
        return QStringLiteral("%1: %2").arg(caption,
                                            all ? QStringLiteral("все") : box->currentText());
    };
    const StudentFilter f = filter();
    return QStringList{
        part(QStringLiteral("факультет"), cbDebtFaculty, f.faculty == StudentFilter::AllFaculties),
        part(QStringLiteral("страна"), cbDebtCountry, f.country == StudentFilter::AllCountries),
        part(QStringLiteral("курс"), cbDebtCourse, f.course == StudentFilter::AllCourses)}
        .join(QStringLiteral("; "));
}

ReportDocument TfrmDebtors::document() const
{
    // A4 landscape with 10 mm margins leaves 277 mm across; the column widths add up to 262 mm,
    // and both title lines are 250 mm wide.
    Report report;
    ReportPageSetup a4;
    a4.paperSizeMm = QSizeF(210.0, 297.0);
    a4.orientation = QPageLayout::Landscape;
    a4.marginsMm = QMarginsF(10.0, 10.0, 10.0, 10.0);
    report.setPageSetup(a4);
    const QString title =
        QStringLiteral("Должники на %1").arg(date().toString(QStringLiteral("dd.MM.yyyy")));
    report.setTitle(title);

    ReportTextObject heading;
    heading.name = QStringLiteral("Title");
    heading.rectMm = QRectF(0, 0, 250, 7);
    heading.text = title;
    heading.fontSizePt = 12;
    heading.bold = true;
    // The filters line copies the heading's settings, changes only its name, position, text, size
    // and weight, and sits directly under the 7 mm heading.
    ReportTextObject filters = heading;
    filters.name = QStringLiteral("Filters");
    filters.rectMm = QRectF(0, 7, 250, 5);
    filters.text = filterText();
    filters.fontSizePt = 10;
    filters.bold = false;
    report.setTitleObjects({heading, filters});

    ReportTable table;
    for (int c = 0; c < TfrmDebtorsModel::ColumnCount; ++c) {
        ReportTableColumn column;
        column.caption = m_model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
        // kPrintWidthsMm needs one entry per model column, in column order, because it is indexed
        // by the same c.
        column.widthMm = kPrintWidthsMm[c];
        // Money and course columns are right-aligned, by the same rule the grid's alignment role
        // uses.
        column.alignment = TfrmDebtorsModel::isMoney(c) || c == TfrmDebtorsModel::Course
                               ? Qt::AlignRight
                               : Qt::AlignLeft;
        table.columns.append(column);
    }
    const int rows = m_model->rowCount();
    for (int r = 0; r < rows; ++r) {
        QStringList row;
        for (int c = 0; c < TfrmDebtorsModel::ColumnCount; ++c)
            row << m_model->printText(r, c);
        table.rows.append(row);
    }
    // The totals as a last row, so the spreadsheet has them as numbers under their columns.
    QStringList totals(TfrmDebtorsModel::ColumnCount);
    // The caption goes under the family column, and every cell not set here stays an empty string.
    totals[TfrmDebtorsModel::Family] = QStringLiteral("Итого");
    // A throwaway one-row model holding the sums formats the totals, so they get the same
    // plain-number text as the rows and the debt comes from balanceCents like every row's.
    TfrmDebtorsModel sums;
    StudentBalanceRow all;
    all.balance.dueCents = m_model->totalDue();
    all.balance.paidCents = m_model->totalPaid();
    sums.setRows({all});
    for (int c : {TfrmDebtorsModel::Due, TfrmDebtorsModel::Paid, TfrmDebtorsModel::Debt})
        totals[c] = sums.printText(0, c);
    table.rows.append(totals);
    // The footer uses the row count taken before the totals row was appended, so it counts debtors
    // only.
    table.footer = QStringLiteral("Должников: %1").arg(rows);
    return report.prepare(table);
}

// Builds the document afresh and writes it; a ReportError is left to the caller, which here is
// saveAs.
void TfrmDebtors::exportPdf(const QString& path) const
{
    ReportPdfExport pdf;
    pdf.setCreator(QStringLiteral("Прием оплат"));
    pdf.exportDocument(document(), path);
}

void TfrmDebtors::exportXlsx(const QString& path) const
{
    ReportXlsxExport xlsx;
    xlsx.setSheetName(QStringLiteral("Должники"));
    xlsx.exportDocument(document(), path);
}

void TfrmDebtors::print()
{
    // The document is built before any window appears, so a report error shows a message and no
    // preview at all.
    ReportDocument doc;
    try {
        doc = document();
    } catch (const ReportError& e) {
        MessageBoxes::error(this, e.message());
        return;
    }
    QDialog preview(this);
    preview.setObjectName(QStringLiteral("frmDebtorsPreview"));
    preview.setWindowTitle(QStringLiteral("Должники — просмотр"));
    preview.resize(1100, 800);
    auto* view = new ReportPreview(&preview);
    view->setObjectName(QStringLiteral("DebtorsPreview"));
    ReportPdfExport pdf;
    ReportXlsxExport xlsx;
    // The exporters are passed by address; preview.exec blocks, so both stay alive while the
    // preview runs.
    view->addExportFilter(&pdf);
    view->addExportFilter(&xlsx);
    view->setDocument(doc);
    auto* printButton = new QPushButton(QStringLiteral("Печать"), &preview);
    printButton->setObjectName(QStringLiteral("btnDebtPreviewPrint"));
    // The extra button prints the preview's own document instead of rebuilding it.
    connect(printButton, &QPushButton::clicked, view, &ReportPreview::print);
    auto* layout = new QVBoxLayout(&preview);
    layout->addWidget(view, 1);
    layout->addWidget(printButton, 0, Qt::AlignLeft);
    preview.exec();
}

void TfrmDebtors::saveAs(const QString& extension)
{
    // Only "pdf" selects PDF, and any other extension is written as XLSX; the suggested name is
    // Должники, then the date as yyyy-MM-dd, then the extension.
    const bool pdf = extension == QLatin1String("pdf");
    const QString suggested = QStringLiteral("Должники %1.%2")
                                  .arg(date().toString(QStringLiteral("yyyy-MM-dd")), extension);
    const QString filterText =
        pdf ? QStringLiteral("Документ PDF (*.pdf)") : QStringLiteral("Книга Excel (*.xlsx)");
    // A chooser set through setFileChooser replaces the dialog; an empty answer from either means
    // the user gave up, and nothing is written.
    const QString path = chooser()
                             ? chooser()(this, suggested, filterText)
                             : QFileDialog::getSaveFileName(this, QString(), suggested, filterText);
    if (path.isEmpty())
        return;
    try {
        if (pdf)
            exportPdf(path);
        else
            exportXlsx(path);
    } catch (const ReportError& e) {
        // Export errors are shown here and do not leave saveAs.
        MessageBoxes::error(this, e.message());
    }
}
