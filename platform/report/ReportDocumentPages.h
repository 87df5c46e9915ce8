#pragma once

#include "platform/report/ReportPageSource.h"

// The pages of a document held whole (a short report, a file loaded).
class ReportDocumentPages : public ReportPageSource
{
  public:
    explicit ReportDocumentPages(ReportDocument document) : m_document(std::move(document)) {}

    ReportPageSetup setup() const override { return m_document.setup; }
    QString title() const override { return m_document.title; }
    int pageCount() const override { return int(m_document.pages.size()); }
    ReportPage page(int index) const override { return m_document.pages.value(index); }

  private:
    ReportDocument m_document;
};
