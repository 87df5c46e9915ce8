// Preparing the student list report for 10,000 students, showing its first page and exporting it.
#include "platform/report/Report.h"
#include "platform/report/ReportFile.h"
#include "platform/report/ReportPdfExport.h"
#include "platform/report/ReportRtfExport.h"
#include "platform/report/ReportXlsxExport.h"
#include "platform/widgets/ReportPreview.h"
#include "print/TDataPrint.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QStandardItemModel>
#include <QTemporaryDir>

#include <cstdio>
#include <functional>

namespace {

// Row count of the in-memory list. Preparation, the three exports, the save and the load all work
// on this one model.
constexpr int kStudents = 10'000;

// Builds a kStudents × 6 model in memory with no database, cycling each column through a short
// list by row index. For example, row 7 gets surname 7 % 5 = 2 with "7" appended and course 7 % 5
// + 1 = 3. The parent owns the model.
QStandardItemModel* makeStudents(QObject* parent)
{
    const QStringList families{QStringLiteral("Иванов"), QStringLiteral("Петренко"),
                               QStringLiteral("Сидорова"), QStringLiteral("Ёлкина"),
                               QStringLiteral("Жуков")};
    const QStringList names{QStringLiteral("Александр"), QStringLiteral("Мария"),
                            QStringLiteral("Дмитрий"), QStringLiteral("Ольга")};
    const QStringList faculties{QStringLiteral("Экономический"), QStringLiteral("Физический"),
                                QStringLiteral("Филологический")};
    const QStringList countries{QStringLiteral("Казахстан"), QStringLiteral("Китай"),
                                QStringLiteral("Туркменистан"), QStringLiteral("Вьетнам")};
    auto* model = new QStandardItemModel(kStudents, 6, parent);
    model->setHorizontalHeaderLabels({QStringLiteral("Фамилия"), QStringLiteral("Имя"),
                                      QStringLiteral("Отчество"), QStringLiteral("Факультет"),
                                      QStringLiteral("Курс"), QStringLiteral("Страна")});
    for (int i = 0; i < kStudents; ++i) {
        model->setItem(i, 0, new QStandardItem(families[i % 5] + QString::number(i)));
        model->setItem(i, 1, new QStandardItem(names[i % 4]));
        model->setItem(i, 2, new QStandardItem(QStringLiteral("Сергеевич")));
        model->setItem(i, 3, new QStandardItem(faculties[i % 3]));
        model->setItem(i, 4, new QStandardItem(QString::number(i % 5 + 1)));
        model->setItem(i, 5, new QStandardItem(countries[i % 4]));
    }
    return model;
}

// Seconds, with fractions, that work takes.
double timed(const std::function<void()>& work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    return timer.nsecsElapsed() / 1e9;
}

} // namespace

int main(int argc, char** argv)
{
    // Uses the offscreen platform unless one is already set, so the bench runs without a display.
    // It must be set before QApplication reads it.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Holds the exports and the saved document; it is removed with its contents when dir goes out
    // of scope at return.
    QTemporaryDir dir;

    TDataPrint print;
    QStandardItemModel* model = makeStudents(&print);
    ReportPreview preview;
    preview.setObjectName(QStringLiteral("frxPreview1"));
    preview.resize(1000, 800);
    preview.show();
    print.setPreview(&preview);
    QList<ReportColumn> columns;
    const int widths[] = {78, 77, 80, 64, 64, 64};
    for (int c = 0; c < 6; ++c)
        columns.append({c, model->headerData(c, Qt::Horizontal).toString(), widths[c]});

    bool ok = false;
    // Preparation and a synchronous repaint of the preview are timed together, which is what the
    // printed "first page shown" figure means.
    const double prepare = timed([&] {
        ok = print.prepareList(columns, model);
        preview.viewport()->repaint();
    });
    if (!ok) {
        std::fprintf(stderr, "prepare failed: %s\n", qPrintable(print.lastError()));
        return 1;
    }
    // Every export, the save and the load below reuse this one prepared document, so they time
    // output alone and not preparation.
    const ReportDocument& doc = print.frxReportPrintList()->preparedDocument();
    std::printf("students: %d, pages: %d\n", kStudents, int(doc.pages.size()));
    std::printf("prepare + first page shown: %.3f s (goal < 1 s)\n", prepare);

    const auto exportTo = [&](ReportExportFilter* filter, const char* name) {
        return timed([&] { filter->exportDocument(doc, dir.filePath(QString::fromLatin1(name))); });
    };
    std::printf("export PDF: %.3f s (goal < 3 s)\n", exportTo(print.frxPDFExport1(), "list.pdf"));
    std::printf("export XLSX: %.3f s\n", exportTo(print.frxXLSExport1(), "list.xlsx"));
    std::printf("export RTF: %.3f s\n", exportTo(print.frxRTFExport1(), "list.rtf"));
    const QString saved = dir.filePath(QStringLiteral("list.fp3"));
    std::printf("save prepared: %.3f s\n", timed([&] { ReportFile::save(doc, saved); }));
    // The loaded result is discarded; only the time to read the saved file back is reported.
    std::printf("load prepared: %.3f s\n", timed([&] { ReportFile::load(saved); }));
    return 0;
}
