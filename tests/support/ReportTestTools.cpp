/*
 * Reads exported reports back through external command-line tools and drives modal dialogs from
 * tests. Every reader goes through runTool, which runs a program, waits for it and returns its
 * standard output, or fails the running test and returns an empty string. The xlsx readers pull
 * XML parts out of the archive with unzip and scan them with QXmlStreamReader; xlsxCells loads the
 * shared string table first so that cells of type "s" can be resolved by index. onNextModal polls
 * on a heap timer that deletes itself once it has called the handler or given up.
 */
#include "ReportTestTools.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>
#include <QTextDocument>
#include <QTimer>
#include <QWidget>
#include <QXmlStreamReader>

#include <memory>

namespace ReportTestTools {

QString runTool(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    // The program gets ten seconds to start. After qFail the function still returns, so the caller
    // gets an empty string, not an exception.
    if (!process.waitForStarted(10000)) {
        QTest::qFail(qPrintable(QStringLiteral("cannot run %1 (is it installed?)").arg(program)),
                     __FILE__, __LINE__);
        return {};
    }
    process.waitForFinished(120000);
    // A crash or any nonzero exit code counts as failure, and the message carries the tool's
    // standard error.
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        QTest::qFail(
            qPrintable(QStringLiteral("%1 failed: %2")
                           .arg(program, QString::fromUtf8(process.readAllStandardError()))),
            __FILE__, __LINE__);
        return {};
    }
    return QString::fromUtf8(process.readAllStandardOutput());
}

QString pdfText(const QString& path)
{
    // -layout keeps the columns where they stand on the page, -enc fixes the output encoding, and
    // "-" sends the text to standard output, which runTool returns.
    return runTool(QStringLiteral("pdftotext"),
                   {QStringLiteral("-layout"), QStringLiteral("-enc"), QStringLiteral("UTF-8"),
                    path, QStringLiteral("-")});
}

int pdfPageCount(const QString& path)
{
    const QString info = runTool(QStringLiteral("pdfinfo"), {path});
    const auto m = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(info);
    // For example, "Pages:          3" gives 3. When there is no such line, including when runTool
    // failed and returned empty text, the result is -1.
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

QString rtfText(const QString& path)
{
    // unrtf's plain text output mangles UTF-8; its HTML carries characters as entities.
    QTextDocument html;
    html.setHtml(runTool(QStringLiteral("unrtf"), {QStringLiteral("--html"), path}));
    return html.toPlainText();
}

namespace {

QString unzipEntry(const QString& path, const QString& entry)
{
    // -p writes the entry's bytes to standard output instead of extracting files.
    return runTool(QStringLiteral("unzip"), {QStringLiteral("-p"), path, entry});
}

QStringList sharedStrings(const QString& path)
{
    QStringList strings;
    QXmlStreamReader xml(unzipEntry(path, QStringLiteral("xl/sharedStrings.xml")));
    QString current;
    // Several t runs inside one si are joined into one string, so the index in the list matches
    // the shared-string number.
    bool inSi = false;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == QLatin1String("si")) {
            inSi = true;
            current.clear();
        } else if (xml.isStartElement() && xml.name() == QLatin1String("t") && inSi) {
            current += xml.readElementText();
        } else if (xml.isEndElement() && xml.name() == QLatin1String("si")) {
            // Each closing si appends exactly one string, which keeps strings[i] equal to shared
            // string i.
            strings.append(current);
            inSi = false;
        }
    }
    return strings;
}

} // namespace

QMap<QString, QString> xlsxCells(const QString& path)
{
    const QStringList strings = sharedStrings(path);
    QMap<QString, QString> cells;
    QXmlStreamReader xml(unzipEntry(path, QStringLiteral("xl/worksheets/sheet1.xml")));
    QString ref, type;
    while (!xml.atEnd()) {
        xml.readNext();
        // The r and t attributes of a c element are kept so that the v or inline t that follows is
        // filed under that reference.
        if (xml.isStartElement() && xml.name() == QLatin1String("c")) {
            ref = xml.attributes().value(QLatin1String("r")).toString();
            type = xml.attributes().value(QLatin1String("t")).toString();
        } else if (xml.isStartElement() && xml.name() == QLatin1String("v")) {
            const QString v = xml.readElementText();
            // For type "s", v is an index: "3" gives strings[3], and an index out of range gives
            // an empty string. Any other type keeps the raw text, so numbers come back as written
            // in the sheet.
            cells[ref] = type == QLatin1String("s") ? strings.value(v.toInt()) : v;
        } else if (xml.isStartElement() && xml.name() == QLatin1String("t") &&
                   type == QLatin1String("inlineStr")) {
            // Inline strings carry their text in a t element instead of v.
            cells[ref] = xml.readElementText();
        }
    }
    return cells;
}

QStringList xlsxMerges(const QString& path)
{
    QStringList merges;
    QXmlStreamReader xml(unzipEntry(path, QStringLiteral("xl/worksheets/sheet1.xml")));
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == QLatin1String("mergeCell"))
            merges.append(xml.attributes().value(QLatin1String("ref")).toString());
    }
    return merges;
}

void onNextModal(std::function<void(QWidget*)> handler)
{
    auto* timer = new QTimer;
    // Shared, so every copy of the lambda reads the same start time.
    auto elapsed = std::make_shared<QElapsedTimer>();
    elapsed->start();
    QObject::connect(timer, &QTimer::timeout, [timer, elapsed, handler] {
        QWidget* modal = QApplication::activeModalWidget();
        // Polling continues while no modal is up and under 10 s have passed. After that the timer
        // stops, and the handler is not called without a modal.
        if (!modal && elapsed->elapsed() < 10000)
            return;
        timer->stop();
        // deleteLater, because the timer is being deleted from inside its own timeout.
        timer->deleteLater();
        if (modal)
            handler(modal);
    });
    // The handler only runs from an event loop, so the caller has to enter one, for example
    // exec(), after this call.
    timer->start(20);
}

} // namespace ReportTestTools
