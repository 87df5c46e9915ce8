/*
 * Collects the setup, the title and every page of a source into one document, calling page() for
 * each index in order.
 */
#include "platform/report/ReportPageSource.h"

ReportDocument ReportPageSource::toDocument() const
{
    ReportDocument doc;
    doc.setup = setup();
    doc.title = title();
    const int count = pageCount();
    doc.pages.reserve(count);
    for (int i = 0; i < count; ++i)
        doc.pages.append(page(i));
    return doc;
}
