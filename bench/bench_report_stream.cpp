// The student list report on a register of 10k, 100k or 1M students, as a clerk meets it: the
// first page shown, the whole preview prepared, the PDF export, the memory at its peak, and the
// longest time the window could not answer while the list was read; beside LibreOffice turning
// the same rows, written as CSV, into PDF.
//
// Usage: bench_report_stream <Selvora.FDB> [--no-ref]
//        bench_report_stream --students N [--cache DIR] [--no-ref]
// Prints one JSON line per figure.
#include "ScreenFixture.h"
#include "data/Statements.h"
#include "data/StudentListOrder.h"
#include "platform/core/DataSource.h"
#include "platform/core/Database.h"
#include "platform/core/Dataset.h"
#include "platform/core/SqlStatement.h"
#include "platform/core/Transaction.h"
#include "platform/report/ReportListPreparer.h"
#include "platform/report/ReportPdfExport.h"
#include "platform/widgets/DataGrid.h"
#include "platform/widgets/GridColumn.h"
#include "platform/widgets/ReportPreview.h"
#include "print/ReportColumn.h"
#include "print/SelectRowSource.h"
#include "print/TDataPrint.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>

#include <cstdio>
#include <optional>

namespace {

// Peak resident memory of this process so far, in MB.
double peakMb()
{
    // Reads VmHWM, the high-water mark of resident memory in kB. For example, "VmHWM:   204800 kB"
    // gives 200.0. It returns -1 where the file cannot be opened or has no such line. As a peak,
    // later readings never fall below earlier ones.
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    return -1;
}

// Prints one JSON object per line, with null for a missing refMs. extra is spliced in verbatim
// after mb, so it must begin with a comma, as every caller's string does.
void figure(const char* action, qint64 size, double ms, std::optional<double> refMs, double mb,
            const QString& extra = QString())
{
    std::printf(
        "{\"action\": \"%s\", \"size\": %lld, \"ms\": %.1f, \"ref_ms\": %s, \"mb\": %.1f%s}\n",
        action, size, ms, refMs ? qPrintable(QString::number(*refMs, 'f', 1)) : "null", mb,
        qPrintable(extra));
    std::fflush(stdout);
}

// The event loop's worst lateness: a 10 ms timer that should fire every 10 ms.
class StallMeter : public QObject
{
  public:
    // Each timeout compares the time since the previous one with the 10 ms interval. For example,
    // a timeout 45 ms after the last one records 35 ms of lateness. Only the worst value is kept,
    // and since it starts at 0, stop never returns less.
    StallMeter()
    {
        m_timer.setInterval(10);
        m_timer.setTimerType(Qt::PreciseTimer);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            const qint64 gap = m_clock.restart();
            m_worst = std::max(m_worst, gap - 10);
        });
    }
    // Resets the worst value and the clock, so each measured stretch starts fresh.
    void start()
    {
        m_worst = 0;
        m_clock.start();
        m_timer.start();
    }
    qint64 stop()
    {
        m_timer.stop();
        return m_worst;
    }

  private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_worst = 0;
};

// The student list as the main window opens it: its select, conditions off, its order.
struct StudentList
{
    // Opens its own connection and a read-only, read-committed transaction that stays open for
    // every read. The three parameters are given the values that switch the list's conditions off.
    explicit StudentList(const QString& path)
    {
        db.setDatabaseName(path);
        db.setParams({QStringLiteral("user_name=SYSDBA"), QStringLiteral("lc_ctype=WIN1251")});
        db.connect();
        tr.setDatabase(&db);
        tr.setParams({QStringLiteral("read"), QStringLiteral("read_committed"),
                      QStringLiteral("rec_version"), QStringLiteral("nowait")});
        tr.start();
        set.setDatabase(&db);
        set.setTransaction(&tr);
        set.setSelectSql(QString::fromUtf8(Statements::kSQLStudentsSelect));
        set.setListOrder(StudentListOrder::order(), StudentListOrder::sortExpressions());
        set.setParam(QStringLiteral("FACULTY_ID"), 0);
        set.setParam(QStringLiteral("COUNTRY_ID"), 0);
        set.setParam(QStringLiteral("ID_COURSE"), -1);
        source.setDataset(&set);
    }

    // Declared in dependency order: construction builds the connection first, and destruction
    // removes the source and dataset before the transaction and connection.
    Database db;
    Transaction tr;
    Dataset set;
    DataSource source;
};

// The same rows as the report prints them, one CSV line each; the count of rows.
qint64 writeCsv(const DataGrid& grid, const QString& path)
{
    auto rows = SelectRowSource::fromGrid(grid, ReportColumn::visibleColumns(grid.view()));
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    const auto quoted = [](QString text) {
        return QLatin1Char('"') + text.replace(QLatin1Char('"'), QStringLiteral("\"\"")) +
               QLatin1Char('"');
    };
    QStringList captions;
    for (const ReportColumn& c : ReportColumn::visibleColumns(grid.view()))
        captions << quoted(c.caption);
    file.write(captions.join(QLatin1Char(',')).toUtf8() + '\n');
    qint64 count = 0;
    QList<QStringList> block;
    while (rows->readBlock(block, 1000)) {
        QByteArray out;
        for (QStringList& row : block) {
            for (QString& text : row)
                text = quoted(text);
            out += row.join(QLatin1Char(',')).toUtf8() + '\n';
        }
        file.write(out);
        count += block.size();
        // Clearing here means each readBlock pass starts from an empty block.
        block.clear();
    }
    return count;
}

// Times the external converter from start to exit, waiting up to an hour, so start-up is included.
// It gives nullopt if the converter cannot start, does not finish within the hour, or leaves no
// PDF named after the CSV in outDir; the figure then prints null.
std::optional<double> libreOfficePdfMs(const QString& csv, const QString& outDir)
{
    QProcess soffice;
    QElapsedTimer clock;
    clock.start();
    soffice.start(QStringLiteral("soffice"),
                  {QStringLiteral("--headless"), QStringLiteral("--convert-to"),
                   QStringLiteral("pdf"), QStringLiteral("--infilter=CSV:44,34,76,1"),
                   QStringLiteral("--outdir"), outDir, csv});
    if (!soffice.waitForStarted() || !soffice.waitForFinished(60 * 60 * 1000))
        return std::nullopt;
    const double ms = clock.nsecsElapsed() / 1e6;
    const QString pdf =
        QDir(outDir).filePath(QFileInfo(csv).completeBaseName() + QStringLiteral(".pdf"));
    if (!QFileInfo::exists(pdf))
        return std::nullopt;
    return ms;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    const bool reference = !args.contains(QStringLiteral("--no-ref"));
    QString path;
    // --students N takes precedence over a path argument; --cache is read only in that case.
    const int studentsAt = int(args.indexOf(QStringLiteral("--students")));
    if (studentsAt >= 0 && studentsAt + 1 < args.size()) {
        const int cacheAt = int(args.indexOf(QStringLiteral("--cache")));
        const QString cache = cacheAt >= 0 && cacheAt + 1 < args.size()
                                  ? args[cacheAt + 1]
                                  : ScreenFixture::defaultCache();
        ScreenFixture fixture(cache, args[studentsAt + 1].toInt());
        fixture.ensure();
        path = fixture.databasePath();
    } else if (!args.isEmpty() && !args.first().startsWith(QLatin1String("--"))) {
        path = args.first();
    } else {
        std::fprintf(stderr, "usage: bench_report_stream <Selvora.FDB> | --students N "
                             "[--cache DIR] [--no-ref]\n");
        return 2;
    }

    // The grid and the preview sit in one shown window, so the painting and event handling during
    // preparation are part of what is measured.
    StudentList list(path);
    QWidget window;
    window.resize(1000, 800);
    auto* layout = new QVBoxLayout(&window);
    auto* grid = new DataGrid(&window);
    grid->setDataSource(&list.source);
    for (const auto& [field, caption] : {std::pair{"FAMILY_STUDENT", "Фамилия"},
                                         {"NAME_STUDENT", "Имя"},
                                         {"SEC_NAME_STUDENT", "Отчество"},
                                         {"NAME_FACULTY", "Факультет"},
                                         {"NUM_KURS", "Курс"},
                                         {"NAME_COUNTRY", "Страна"}}) {
        GridColumn* column = grid->addColumn(QString::fromLatin1(field));
        column->setTitleCaption(QString::fromUtf8(caption));
    }
    auto* preview = new ReportPreview(&window);
    layout->addWidget(grid, 1);
    layout->addWidget(preview, 3);
    TDataPrint print;
    print.setPreview(preview);
    window.show();
    list.set.open();
    QApplication::processEvents();

    // The size: the list's own count, once.
    qint64 size = 0;
    {
        // The printed size is the student table's full row count, taken once and outside every
        // timing.
        SqlStatement count;
        count.setDatabase(&list.db);
        count.setTransaction(&list.tr);
        count.setSql(QStringLiteral("select count(*) from TBL_STUDENTS"));
        count.execQuery();
        size = count.value(0).toLongLong();
        count.close();
    }

    // Preparing: from the command to the first page painted, and to the last page.
    StallMeter stalls;
    QElapsedTimer clock;
    double firstMs = -1;
    QObject watch;
    // pageCountChanged may fire many times as pages arrive. Only the first signal with at least
    // one page records firstMs, after a synchronous repaint so the time includes showing that
    // page.
    QObject::connect(preview, &ReportPreview::pageCountChanged, &watch, [&] {
        if (firstMs < 0 && preview->pageCount() > 0) {
            preview->viewport()->repaint();
            firstMs = clock.nsecsElapsed() / 1e6;
        }
    });
    bool finished = false;
    QObject::connect(&print, &TDataPrint::listPrepared, &watch, [&] { finished = true; });
    QObject::connect(&print, &TDataPrint::listFailed, &watch, [&](const QString& message) {
        std::fprintf(stderr, "failed: %s\n", qPrintable(message));
        finished = true;
    });
    stalls.start();
    clock.start();
    print.startList(*grid);
    // Events are processed until listPrepared or listFailed sets finished. The stall meter's timer
    // runs in this same loop, so any long stretch without events shows in worstStall.
    while (!finished)
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    const double wholeMs = clock.nsecsElapsed() / 1e6;
    const qint64 worstStall = stalls.stop();
    const int pages = preview->pageCount();
    const double preparedMb = peakMb();
    figure("report-first-page", size, firstMs, std::nullopt, preparedMb);
    figure("report-preview-whole", size, wholeMs, std::nullopt, preparedMb,
           QStringLiteral(", \"pages\": %1").arg(pages));
    figure("report-longest-stall", size, double(worstStall), std::nullopt, preparedMb);

    // The PDF export as the preview runs it, page by page, the window answering.
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("list.pdf"));
    ReportPdfExport* filter = print.frxPDFExport1();
    stalls.start();
    clock.restart();
    QElapsedTimer answered;
    answered.start();
    // The callback runs for each page and lets the event loop run at most about every 30 ms. It
    // returns true every time, and its two arguments are ignored.
    filter->exportPages(*preview->pages(), pdf, [&](int, int) {
        if (answered.elapsed() >= 30) {
            QApplication::processEvents();
            answered.restart();
        }
        return true;
    });
    const double pdfMs = clock.nsecsElapsed() / 1e6;
    const qint64 pdfStall = stalls.stop();
    // Because this is the process peak, it also covers the preparation above.
    const double pdfMb = peakMb();

    std::optional<double> refMs;
    // --no-ref skips the CSV and the converter; refMs stays empty and prints null.
    if (reference) {
        const QString csv = dir.filePath(QStringLiteral("list.csv"));
        writeCsv(*grid, csv);
        QDir().mkpath(dir.filePath(QStringLiteral("lo")));
        refMs = libreOfficePdfMs(csv, dir.filePath(QStringLiteral("lo")));
    }
    figure("report-pdf", size, pdfMs, refMs, pdfMb,
           QStringLiteral(", \"pages\": %1, \"bytes\": %2, \"longest_stall_ms\": %3")
               .arg(pages)
               .arg(QFileInfo(pdf).size())
               .arg(pdfStall));
    // Closes the dataset before committing the read transaction it reads through.
    list.set.close();
    list.tr.commit();
    return 0;
}
