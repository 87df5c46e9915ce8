#pragma once

#include <QMap>
#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

// Reading exported reports back with the tools office users have, and driving modal dialogs.
namespace ReportTestTools {

// Standard output of a program; fails the running test when it cannot run or fails.
QString runTool(const QString& program, const QStringList& arguments);

QString pdfText(const QString& path);
int pdfPageCount(const QString& path);
QString rtfText(const QString& path);
// Cell reference ("A1") to the text or number the sheet holds there.
QMap<QString, QString> xlsxCells(const QString& path);
// Merged ranges of the first sheet, e.g. "A1:F1".
QStringList xlsxMerges(const QString& path);

// Calls the handler with the next modal dialog once it is shown (checked every 20 ms, for
// at most 10 s).
void onNextModal(std::function<void(QWidget*)> handler);

} // namespace ReportTestTools
