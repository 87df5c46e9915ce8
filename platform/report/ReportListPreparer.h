#pragma once

#include "platform/report/ReportListPages.h"
#include "platform/report/ReportRowSource.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <functional>
#include <memory>

// Prepares a list report from its rows in short steps on the event loop, so the window keeps
// answering: the paper and the column widths are chosen from the first rows (and the captions
// and the widths the columns ask for), and later rows wider than that wrap. The pages are
// offered as soon as the first one is full and grow while the rest of the list is read.
class ReportListPreparer : public QObject
{
    Q_OBJECT

  public:
    // Rows whose texts choose the column widths.
    static constexpr int kSampleRows = 1000;
    // Rows read at a time; one block is laid out in a few milliseconds.
    static constexpr int kBlockRows = 250;
    // Longest piece of work done before the event loop has its turn.
    static constexpr int kStepMs = 25;

    using Footer = std::function<QString(qint64 rows)>;

    // table gives the columns and the style; its rows are not used.
    ReportListPreparer(std::unique_ptr<ReportRowSource> rows, const ReportPageSetup& setup,
                       const QList<ReportTextObject>& titleObjects, const ReportTable& table,
                       const QString& title, Footer footer, QObject* parent = nullptr);
    ~ReportListPreparer() override;

    void start();
    void cancel();
    bool isRunning() const { return m_timer.isActive() || m_stepping; }
    // Null until the first rows are laid out.
    std::shared_ptr<const ReportListPages> pages() const { return m_pages; }
    qint64 rowsDone() const { return m_pages ? m_pages->rowCount() : 0; }
    qint64 expectedRows() const { return m_rows ? m_rows->expectedRows() : -1; }

  signals:
    // The pages exist (the first may still be filling); more follow with progress().
    void pagesStarted(std::shared_ptr<const ReportListPages> pages);
    void progress(int pages, qint64 rows);
    void finished();
    void failed(const QString& message);
    void cancelled();

  private:
    void step();
    // Reads the first rows and lays out the table by them.
    void begin();
    void fail(const QString& message);

    std::unique_ptr<ReportRowSource> m_rows;
    ReportPageSetup m_setup;
    QList<ReportTextObject> m_titleObjects;
    ReportTable m_table;
    QString m_title;
    Footer m_footer;
    std::shared_ptr<ReportListPages> m_pages;
    // The first rows, read to choose the widths; those laid out so far.
    QList<QStringList> m_sample;
    qsizetype m_sampleDone = 0;
    // The row source has given its last row.
    bool m_ended = false;
    bool m_stepping = false;
    QTimer m_timer;
};
