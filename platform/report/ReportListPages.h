#pragma once

#include "platform/report/ReportPageSource.h"
#include "platform/report/ReportTableBuilder.h"

#include <memory>
#include <vector>

// The pages of a long list, kept compact: each page holds its rows' texts packed and their
// heights, and its objects are laid out again whenever the page is read. Rows are added one
// at a time while the list is read; a page counts once it is full.
class ReportListPages : public ReportPageSource
{
  public:
    ReportListPages(std::shared_ptr<const ReportTableBuilder> layout, const QString& title);

    ReportPageSetup setup() const override { return m_layout->pageSetup(); }
    QString title() const override { return m_title; }
    int pageCount() const override { return int(m_pages.size()); }
    ReportPage page(int index) const override;

    void addRow(const QStringList& row);
    // Closes the list with the footer line (none when empty) and the last page.
    void finish(const QString& footer);
    bool isFinished() const { return m_finished; }
    qint64 rowCount() const { return m_rowCount; }
    // Bytes the packed pages take.
    qint64 packedBytes() const { return m_packedBytes; }

  private:
    struct Page
    {
        QByteArray rows; // compressed
        std::vector<float> heights;
        bool titles = false;
        float captionTop = -1; // none when negative
        float footerTop = -1;
    };

    void openPage(bool titles, double captionTop);
    void closePage();

    std::shared_ptr<const ReportTableBuilder> m_layout;
    QString m_title;
    QString m_footer;
    std::vector<Page> m_pages;
    Page m_open;
    QList<QStringList> m_openRows;
    double m_top = 0;
    qint64 m_rowCount = 0;
    qint64 m_packedBytes = 0;
    bool m_finished = false;
};
