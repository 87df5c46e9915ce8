#pragma once

#include "platform/report/ReportDocument.h"
#include "platform/report/ReportTable.h"

#include <QObject>

// A report: its page and the objects placed on its first page, and the pages prepared from them.
class Report : public QObject
{
    Q_OBJECT

  public:
    explicit Report(QObject* parent = nullptr);

    const ReportPageSetup& pageSetup() const { return m_setup; }
    void setPageSetup(const ReportPageSetup& setup) { m_setup = setup; }
    const QList<ReportTextObject>& titleObjects() const { return m_titleObjects; }
    void setTitleObjects(const QList<ReportTextObject>& objects) { m_titleObjects = objects; }
    // The name the prepared document carries (PDF title, file properties).
    QString title() const { return m_title; }
    void setTitle(const QString& title) { m_title = title; }

    // Prepares pages afresh from the report's objects and the table; pages prepared before are
    // discarded first, also when preparing fails. Throws ReportError.
    const ReportDocument& prepare(const ReportTable& table);
    const ReportDocument& preparedDocument() const { return m_prepared; }
    void clearPrepared();

  signals:
    void prepared();

  private:
    ReportPageSetup m_setup;
    QList<ReportTextObject> m_titleObjects;
    QString m_title;
    ReportDocument m_prepared;
};
