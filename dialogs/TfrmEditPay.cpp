/*
 * Lays out the payment editor at fixed positions over the fields of the pays data source: a date,
 * two dollar amounts with their rouble values shown beside them, a payment source picked from a
 * list, the shown total, and the day's rate. The amount and rate editors are bounded by ranges
 * that keep the later integer multiplication within 64 bits. Each non-spontaneous show opens the
 * payment-source dataset, and each close through done closes it again; database errors from either
 * step are reported instead of thrown. checkRecord names the first problem in the current payments
 * row, together with the editor to focus.
 */
#include "dialogs/TfrmEditPay.h"

#include "data/TmdData.h"
#include "platform/core/DataSource.h"
#include "platform/core/Dataset.h"
#include "platform/core/DbError.h"
#include "platform/widgets/DbCalcEdit.h"
#include "platform/widgets/DbDateEdit.h"
#include "platform/widgets/DbLookupCombo.h"
#include "platform/widgets/DbText.h"

#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QStyle>
#include <QToolButton>

namespace {

// The payment statements multiply an amount (scale 2) by the rate (scale 4) as 64-bit integers
// of scale 6: 99 999 999,99 × 9 999,9999 stays below 10^18, under the 9.2 × 10^18 they hold.
const DbNumberRange kAmountRange(99999999.99, 2);
// The rate's bound is four digits before the point and four after, the scale-4 factor in that
// product.
const DbNumberRange kRateRange(9999.9999, 4);

// Shows a field of the data source in bold, right-aligned, in a 116 by 13 box at pos.
DbText* dataText(QWidget* parent, const QString& name, DataSource* source, const QString& field,
                 const QPoint& pos)
{
    auto* t = new DbText(parent);
    t->setObjectName(name);
    t->setGeometry(QRect(pos, QSize(116, 13)));
    t->setBold(true);
    t->setRightAligned(true);
    t->setDataSource(source);
    t->setDataField(field);
    return t;
}

QLabel* label(QWidget* parent, const QString& name, const QString& text, const QPoint& pos,
              int minWidth = 0)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(name);
    // Plain-text format keeps any caption from being read as rich text.
    l->setTextFormat(Qt::PlainText);
    // Sized to its text; the fallback font is wider than the one the layout was drawn with.
    l->setGeometry(QRect(pos, QSize(qMax(minWidth, l->sizeHint().width()), 13)));
    return l;
}

} // namespace

QString TfrmEditPay::headingText()
{
    return QStringLiteral("Оплата в") + QString(21, QLatin1Char(' ')) + QStringLiteral("долларах") +
           QString(28, QLatin1Char(' ')) + QStringLiteral("рублях");
}

// RecordDialog receives the object name, title and size; every child below is placed by absolute
// geometry.
TfrmEditPay::TfrmEditPay(TmdData* md, QWidget* parent)
    : RecordDialog(QStringLiteral("frmEditPay"), QStringLiteral("Оплата"), QSize(364, 332), parent),
      mdData(md)
{
    DataSource* pays = md->DataPays;
    sDBDateEdit1 =
        editor<DbDateEdit>(QStringLiteral("sDBDateEdit1"), pays, QStringLiteral("DATA_PAY"),
                           QStringLiteral("Дата"), QRect(96, 8, 121, 21));
    // The minimum width of 291 keeps the spaced heading on one line, however narrow its size hint
    // is.
    sLabel2 = label(this, QStringLiteral("sLabel2"), headingText(), QPoint(26, 32), 291);
    edtSumma = editor<DbCalcEdit>(QStringLiteral("edtSumma"), pays, QStringLiteral("STUDY_PAY"),
                                  QStringLiteral("обучение ($)"), QRect(96, 53, 121, 21));
    sDBText2 = dataText(this, QStringLiteral("sDBText2"), pays, QStringLiteral("STUDY_PAY_RUB"),
                        QPoint(223, 56));
    sDBCalcEdit1 =
        editor<DbCalcEdit>(QStringLiteral("sDBCalcEdit1"), pays, QStringLiteral("LIVE_PAY"),
                           QStringLiteral("проживание ($)"), QRect(96, 80, 121, 21));
    // Both dollar amounts share one bound, so either can reach the full product limit.
    edtSumma->setRange(kAmountRange);
    sDBCalcEdit1->setRange(kAmountRange);
    sDBText3 = dataText(this, QStringLiteral("sDBText3"), pays, QStringLiteral("LIVE_PAY_RUB"),
                        QPoint(223, 83));

    // The combo lists DataPaysFrom by NAME_PAY_FROM and writes the chosen row's ID into the
    // payment's PAY_FROM_ID.
    sDBLookupComboBox1 = new DbLookupCombo(this);
    sDBLookupComboBox1->setObjectName(QStringLiteral("sDBLookupComboBox1"));
    sDBLookupComboBox1->setGeometry(96, 112, 121, 21);
    sDBLookupComboBox1->setListSource(md->DataPaysFrom);
    sDBLookupComboBox1->setKeyField(QStringLiteral("ID"));
    sDBLookupComboBox1->setListField(QStringLiteral("NAME_PAY_FROM"));
    sDBLookupComboBox1->setDataSource(pays);
    sDBLookupComboBox1->setDataField(QStringLiteral("PAY_FROM_ID"));
    sDBLookupComboBox1->setLabelText(QStringLiteral("Источник"));

    sLabel1 =
        label(this, QStringLiteral("sLabel1"), QStringLiteral("Общая сумма ($)"), QPoint(2, 151));
    // SUM_PAY is only shown; no editor in this dialog writes it.
    sDBText1 = dataText(this, QStringLiteral("sDBText1"), pays, QStringLiteral("SUM_PAY"),
                        QPoint(97, 151));

    sDBCalcEdit2 =
        editor<DbCalcEdit>(QStringLiteral("sDBCalcEdit2"), pays, QStringLiteral("KURS_BY_DAY"),
                           QStringLiteral("Курс"), QRect(97, 173, 121, 21));
    sDBCalcEdit2->setRange(kRateRange);

    // No action is attached to it; shown disabled so that it promises nothing.
    sSpeedButton1 = new QToolButton(this);
    sSpeedButton1->setObjectName(QStringLiteral("sSpeedButton1"));
    sSpeedButton1->setGeometry(219, 169, 28, 25);
    sSpeedButton1->setIcon(style()->standardIcon(QStyle::SP_BrowserReload));
    sSpeedButton1->setIconSize(QSize(16, 16));
    sSpeedButton1->setAutoRaise(true);
    sSpeedButton1->setFocusPolicy(Qt::NoFocus);
    sSpeedButton1->setEnabled(false);

    // Cancel stands on the left and OK on the right, yet the tab order below still visits OK
    // before Cancel.
    sBitBtn2 = makeCancelButton(QStringLiteral("sBitBtn2"), QRect(24, 211, 105, 33));
    sBitBtn1 = makeOkButton(QStringLiteral("sBitBtn1"), QRect(219, 211, 105, 33));

    // Top to bottom as the editors stand, then OK and Cancel.
    const QList<QWidget*> order{sDBDateEdit1, edtSumma, sDBCalcEdit1, sDBLookupComboBox1,
                                sDBCalcEdit2, sBitBtn1, sBitBtn2,     sDBDateEdit1};
    // Seven calls chain the eight entries, and repeating the date editor at the end takes Tab from
    // Cancel back to the top.
    for (qsizetype i = 1; i < order.size(); ++i)
        setTabOrder(order[i - 1], order[i]);
}

void TfrmEditPay::FormShow()
{
    // If opening throws, the focus line is skipped; showEvent then sets the focus itself before
    // reporting the error.
    mdData->SQLPaysFrom->open();
    edtSumma->setFocus();
}

void TfrmEditPay::FormClose()
{
    mdData->SQLPaysFrom->close();
}

void TfrmEditPay::showEvent(QShowEvent* event)
{
    RecordDialog::showEvent(event);
    // Spontaneous show events come from the window system, for example when a minimized window is
    // restored; only a show requested by the program opens the list, once per showing.
    if (event->spontaneous())
        return;
    try {
        FormShow();
    } catch (const DbError& e) {
        edtSumma->setFocus();
        reportFailure(e);
    }
}

RecordDialog::Problem TfrmEditPay::checkRecord() const
{
    const Dataset* pays = mdData->SQLPays;
    // A null amount converts to 0, so a blank amount counts as zero.
    const double study = pays->value(QStringLiteral("STUDY_PAY")).toDouble();
    const double live = pays->value(QStringLiteral("LIVE_PAY")).toDouble();
    const QVariant rate = pays->value(QStringLiteral("KURS_BY_DAY"));
    // The checks run in this order and the first failure wins: for example, tuition 0 with living
    // 100 passes the amount checks and reaches the rate check.
    if (study < 0)
        return {edtSumma, QStringLiteral("Сумма за обучение не может быть отрицательной.")};
    if (live < 0)
        return {sDBCalcEdit1, QStringLiteral("Сумма за проживание не может быть отрицательной.")};
    if (study == 0 && live == 0)
        return {edtSumma, QStringLiteral("Укажите сумму оплаты: за обучение или за проживание.")};
    if (rate.isNull() || rate.toDouble() <= 0)
        return {sDBCalcEdit2,
                QStringLiteral("Укажите курс доллара на день оплаты: число больше нуля.")};
    return {};
}

void TfrmEditPay::done(int result)
{
    // The base closes the dialog first; the list is closed afterwards, and a database error is
    // reported instead of escaping done.
    RecordDialog::done(result);
    try {
        FormClose();
    } catch (const DbError& e) {
        reportFailure(e);
    }
}
