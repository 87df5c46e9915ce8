/*
 * Lays out a payment receipt as single-line text objects placed in millimetres on an A4 page and
 * turns them into a report document. document() moves a running top coordinate down as it adds the
 * heading, the labelled details, a framed table of sums and the totals in words. All objects go to
 * the report as title objects over an empty table. exportPdf() writes that document straight to a
 * file. show() reports read failures in a message box, or else opens a modal preview with print,
 * PDF and close buttons.
 */
#include "print/ReceiptPrinter.h"

#include "platform/core/DbError.h"
#include "platform/report/Report.h"
#include "platform/report/ReportError.h"
#include "platform/report/ReportPdfExport.h"
#include "platform/widgets/MessageBoxes.h"
#include "platform/widgets/ReportPreview.h"
#include "print/AmountInWords.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The printable width: 210 mm of paper less the 10 mm margins that a4() sets on each side.
constexpr double kWidthMm = 190.0;
constexpr double kLineMm = 6.0;

// Every object is one kLineMm-tall line, vertically centred whatever horizontal alignment is asked
// for.
ReportTextObject text(const QString& name, double left, double top, double width,
                      const QString& value, double sizePt = 10.0, bool bold = false,
                      Qt::Alignment align = Qt::AlignLeft)
{
    ReportTextObject o;
    o.name = name;
    o.rectMm = QRectF(left, top, width, kLineMm);
    o.text = value;
    o.fontFamily = QStringLiteral("Arial");
    o.fontSizePt = sizePt;
    o.bold = bold;
    o.alignment = align | Qt::AlignVCenter;
    return o;
}

QString date(const QDate& d)
{
    // An invalid or null date prints as a dash.
    return d.isValid() ? d.toString(QStringLiteral("dd.MM.yyyy")) : QStringLiteral("—");
}

// 76,48 for 764800; up to four decimals, at least two.
QString rateText(qint64 tenThousandths)
{
    // The fraction is first padded to four digits, so 764800 gives "76,4800". Trailing zeros are
    // then dropped while more than two decimals remain: "76,48". 760000 stops at "76,00", and
    // 764815 stays "76,4815".
    QString s = QStringLiteral("%1,%2")
                    .arg(tenThousandths / 10000)
                    .arg(int(tenThousandths % 10000), 4, 10, QLatin1Char('0'));
    while (s.endsWith(QLatin1Char('0')) && s.indexOf(QLatin1Char(',')) < s.size() - 3)
        s.chop(1);
    return s;
}

ReportPageSetup a4()
{
    ReportPageSetup setup;
    setup.paperSizeMm = QSizeF(210.0, 297.0);
    setup.orientation = QPageLayout::Portrait;
    setup.marginsMm = QMarginsF(10.0, 10.0, 10.0, 10.0);
    return setup;
}

} // namespace

ReportDocument ReceiptPrinter::document(const ReceiptData& d)
{
    QList<ReportTextObject> o;
    double top = 0;
    // Each detail line is a plain 45 mm label, named with "Label" appended, followed by its bold
    // value filling the rest of the width.
    const auto line = [&](const QString& name, const QString& label, const QString& value) {
        o << text(name + QStringLiteral("Label"), 0, top, 45, label, 10, false);
        o << text(name, 45, top, kWidthMm - 45, value, 10, true);
        top += kLineMm;
    };

    o << text(QStringLiteral("Title"), 0, top, kWidthMm,
              QStringLiteral("КВИТАНЦИЯ № %1").arg(d.payId), 14, true, Qt::AlignHCenter);
    top += kLineMm + 2;
    o << text(QStringLiteral("Subtitle"), 0, top, kWidthMm,
              QStringLiteral("об оплате по договору на обучение"), 10, false, Qt::AlignHCenter);
    top += kLineMm * 2;

    line(QStringLiteral("Payer"), QStringLiteral("Плательщик:"), d.payer);
    line(QStringLiteral("Student"), QStringLiteral("Студент:"), d.student);
    line(QStringLiteral("Contract"), QStringLiteral("Договор:"),
         QStringLiteral("№ %1 от %2")
             .arg(d.contract.isEmpty() ? QStringLiteral("—") : d.contract, date(d.contractDate)));
    QString study = d.faculty.isEmpty() ? QStringLiteral("факультет не указан") : d.faculty;
    if (d.course)
        study += QStringLiteral(", курс %1").arg(*d.course);
    line(QStringLiteral("Faculty"), QStringLiteral("Факультет, курс:"), study);
    line(QStringLiteral("PayDate"), QStringLiteral("Дата оплаты:"), date(d.payDate));
    line(QStringLiteral("Source"), QStringLiteral("Источник оплаты:"),
         d.source.isEmpty() ? QStringLiteral("без источника") : d.source);
    top += kLineMm;

    // The sums as a small table: what for, dollars, rate, roubles.
    const double cols[] = {0, 60, 105, 140, kWidthMm};
    // Each row makes four framed cells named after the row plus the column index, e.g. Study0 to
    // Study3, so cells must hold four entries. Only the first column is left aligned.
    const auto row = [&](const QString& name, const QStringList& cells, bool bold) {
        for (int c = 0; c < 4; ++c) {
            ReportTextObject cell =
                text(QStringLiteral("%1%2").arg(name).arg(c), cols[c], top, cols[c + 1] - cols[c],
                     cells[c], 10, bold, c == 0 ? Qt::AlignLeft : Qt::AlignRight);
            cell.frame = true;
            o << cell;
        }
        top += kLineMm;
    };
    // ReceiptData::read leaves the kopecks at 0 when there is no rate, so the rate and rouble
    // cells show a dash instead.
    const QString rate = d.rate ? rateText(*d.rate) : QStringLiteral("—");
    const auto roubles = [&](qint64 kopecks) {
        return d.rate ? AmountInWords::figures(kopecks) : QStringLiteral("—");
    };
    row(QStringLiteral("Head"),
        {QStringLiteral("Назначение"), QStringLiteral("Сумма, долл. США"),
         QStringLiteral("Курс, руб."), QStringLiteral("Сумма, руб.")},
        true);
    row(QStringLiteral("Study"),
        {QStringLiteral("Обучение"), AmountInWords::figures(d.studyCents), rate,
         roubles(d.studyKopecks)},
        false);
    row(QStringLiteral("Live"),
        {QStringLiteral("Проживание"), AmountInWords::figures(d.liveCents), rate,
         roubles(d.liveKopecks)},
        false);
    // The total row leaves the rate cell empty. Its rouble sum adds the rows' separately rounded
    // kopecks rather than converting the dollar total.
    row(QStringLiteral("Total"),
        {QStringLiteral("Итого"), AmountInWords::figures(d.totalCents()), QString(),
         roubles(d.totalKopecks())},
        true);
    top += kLineMm;

    o << text(QStringLiteral("WordsLabel"), 0, top, kWidthMm, QStringLiteral("Итого прописью:"));
    top += kLineMm;
    o << text(QStringLiteral("WordsDollars"), 0, top, kWidthMm,
              AmountInWords::dollars(d.totalCents()), 10, true);
    top += kLineMm;
    // The rouble words appear only when a rate exists, and they quote the same rate text as the
    // table.
    if (d.rate) {
        o << text(QStringLiteral("WordsRoublesLabel"), 0, top, kWidthMm,
                  QStringLiteral("что составляет по курсу %1 руб. за доллар США:").arg(rate));
        top += kLineMm;
        o << text(QStringLiteral("WordsRoubles"), 0, top, kWidthMm,
                  AmountInWords::roubles(d.totalKopecks()), 10, true);
        top += kLineMm;
    }
    top += kLineMm * 3;

    o << text(QStringLiteral("Signature"), 0, top, kWidthMm,
              QStringLiteral("Деньги принял: ______________________ / ______________________ /"));
    top += kLineMm;
    // The 7 pt hint sits 38 mm in, on the line below the signature.
    o << text(QStringLiteral("SignatureHint"), 38, top, 120,
              QStringLiteral("подпись                                  расшифровка"), 7);

    Report report;
    report.setPageSetup(a4());
    report.setTitle(QStringLiteral("Квитанция № %1").arg(d.payId));
    report.setTitleObjects(o);
    // The empty table leaves the page holding only the title objects.
    return report.prepare(ReportTable());
}

// Database and report errors are not caught here and reach the caller.
void ReceiptPrinter::exportPdf(Database* db, Transaction* tr, int payId, const QString& path)
{
    ReportPdfExport pdf;
    pdf.setCreator(QStringLiteral("Прием оплат"));
    pdf.exportDocument(document(ReceiptData::read(db, tr, payId)), path);
}

void ReceiptPrinter::show(QWidget* parent, Database* db, Transaction* tr, int payId)
{
    ReportDocument doc;
    // On a DbError or ReportError the user gets only the message box and no dialog opens; other
    // exceptions propagate.
    try {
        doc = document(ReceiptData::read(db, tr, payId));
    } catch (const DbError& e) {
        MessageBoxes::error(parent, e);
        return;
    } catch (const ReportError& e) {
        MessageBoxes::error(parent, e.message());
        return;
    }

    // The dialog lives on the stack. The widgets and the PDF exporter are its children, so Qt
    // deletes them with it when show() returns.
    QDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("frmReceipt"));
    dialog.setWindowTitle(QStringLiteral("Квитанция"));
    dialog.resize(900, 900);
    auto* preview = new ReportPreview(&dialog);
    preview->setObjectName(QStringLiteral("ReceiptPreview"));
    auto* pdf = new ReportPdfExport(&dialog);
    pdf->setCreator(QStringLiteral("Прием оплат"));
    // The same exporter serves the preview's own export choices and the PDF button.
    preview->addExportFilter(pdf);
    preview->setDocument(doc);

    auto* print = new QPushButton(QStringLiteral("Печать"), &dialog);
    print->setObjectName(QStringLiteral("btnReceiptPrint"));
    auto* save = new QPushButton(QStringLiteral("PDF"), &dialog);
    save->setObjectName(QStringLiteral("btnReceiptPdf"));
    auto* close = new QPushButton(QStringLiteral("Закрыть"), &dialog);
    close->setObjectName(QStringLiteral("btnReceiptClose"));
    QObject::connect(print, &QPushButton::clicked, preview, &ReportPreview::print);
    // With preview as the context object, the connection is removed if preview is destroyed first.
    QObject::connect(save, &QPushButton::clicked, preview,
                     [preview, pdf] { preview->exportWith(pdf); });
    QObject::connect(close, &QPushButton::clicked, &dialog, &QDialog::accept);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(print);
    buttons->addWidget(save);
    buttons->addStretch();
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(preview, 1);
    layout->addLayout(buttons);
    dialog.exec();
}
