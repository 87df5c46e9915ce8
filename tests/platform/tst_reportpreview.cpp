/*
 * Drives ReportPreview as a user would, through keys, its context menu, its tool bar and the modal
 * dialogs they open. init gives each test a fresh 900 × 700 preview holding a 200-row document of
 * four pages, and cleanup deletes it. A modal dialog blocks the key click that opens it. So each
 * test registers its answer with onNextModal before the click, and chooseFile builds such an
 * answer for file dialogs. All files are written into one temporary directory shared by the tests.
 */
#include "ReportTestTools.h"

#include "platform/report/ReportFile.h"
#include "platform/report/ReportPdfExport.h"
#include "platform/report/ReportRtfExport.h"
#include "platform/report/ReportTableBuilder.h"
#include "platform/report/ReportXlsxExport.h"
#include "platform/widgets/ReportPreview.h"

#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest>

using namespace ReportTestTools;

namespace {

// Two 30 mm columns of student and country. 200 rows lay out on four pages, which
// keysMoveBetweenPages asserts. The heading text is copied into doc.title as the document's title.
ReportDocument document(int rows)
{
    ReportTextObject title;
    title.rectMm = QRectF(9, 8, 108, 5);
    title.text = QStringLiteral("Список отфильтрованных студентов");
    ReportTable table;
    table.leftMm = 9;
    table.columns = {{QStringLiteral("Фамилия"), 30}, {QStringLiteral("Страна"), 30}};
    for (int i = 0; i < rows; ++i)
        table.rows.append({QStringLiteral("Студент%1").arg(i), QStringLiteral("Казахстан")});
    table.footer = QStringLiteral("Всего студентов: %1").arg(rows);
    ReportDocument doc = ReportTableBuilder::build(ReportPageSetup(), {title}, table);
    doc.title = title.text;
    return doc;
}

// Answers the next file dialog with the path, then hands the next modal window to 'then'.
void chooseFile(const QString& path, std::function<void(QWidget*)> then = {})
{
    // When the file dialog appears, the callback points it at the path's folder and file name.
    onNextModal([path, then](QWidget* w) {
        auto* dialog = qobject_cast<QFileDialog*>(w);
        QVERIFY2(dialog, w->metaObject()->className());
        const QFileInfo file(path);
        dialog->setDirectory(file.absolutePath());
        dialog->selectFile(file.fileName());
        // selectFile() leaves a name that does not exist yet out of the name box.
        if (auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
            name->setText(file.fileName());
        // accept() is called through QDialog, where it is public. As a virtual call it still runs
        // the file dialog's own accept.
        static_cast<QDialog*>(dialog)->accept();
        // then is registered only after accepting. It therefore catches the window that follows
        // the file dialog, such as an error box, and not the file dialog itself.
        if (then)
            onNextModal(then);
    });
}

int highlightedPixels(ReportPreview& preview)
{
    // Grabs what the viewport shows and counts pixels of exactly this colour. Anti-aliased edges
    // in other shades are not counted.
    const QImage image = preview.viewport()->grab().toImage();
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += image.pixelColor(x, y) == QColor(255, 214, 0);
    return count;
}

} // namespace

class TestReportPreview : public QObject
{
    Q_OBJECT

  private slots:
    void init();
    void cleanup();
    void keysMoveBetweenPages_data();
    void keysMoveBetweenPages();
    void findHighlightsMatches();
    void saveAndLoadThroughKeys();
    void loadingGarbageKeepsPages();
    void printsToPdfWithoutPrinters();
    void contextMenuExports_data();
    void contextMenuExports();
    void toolBarSharesMenuCommands();
    void keysWorkWhilePreviewShown_data();
    void keysWorkWhilePreviewShown();

  private:
    QTemporaryDir m_dir;
    // Created anew in init and deleted in cleanup, so no state passes between tests.
    ReportPreview* m_preview = nullptr;
};

void TestReportPreview::init()
{
    m_preview = new ReportPreview;
    m_preview->resize(900, 700);
    m_preview->setDocument(document(200));
    m_preview->show();
    // Key clicks and grabs need a shown, exposed window.
    QVERIFY(QTest::qWaitForWindowExposed(m_preview));
}

void TestReportPreview::cleanup()
{
    delete m_preview;
}

void TestReportPreview::keysMoveBetweenPages_data()
{
    QTest::addColumn<QList<int>>("keys");
    QTest::addColumn<int>("page");
    QTest::newRow("page down twice") << QList<int>{Qt::Key_PageDown, Qt::Key_PageDown} << 2;
    QTest::newRow("end") << QList<int>{Qt::Key_End} << 3;
    // PageDown on the last page keeps it there.
    QTest::newRow("past the end stays") << QList<int>{Qt::Key_End, Qt::Key_PageDown} << 3;
    QTest::newRow("end then home") << QList<int>{Qt::Key_End, Qt::Key_Home} << 0;
    QTest::newRow("page up at the start") << QList<int>{Qt::Key_PageUp} << 0;
}

void TestReportPreview::keysMoveBetweenPages()
{
    QFETCH(QList<int>, keys);
    QFETCH(int, page);
    // Pages are numbered from 0, so End lands on 3.
    QCOMPARE(m_preview->pageCount(), 4);
    for (int key : keys)
        QTest::keyClick(m_preview, Qt::Key(key));
    QCOMPARE(m_preview->currentPage(), page);

    // The arrows scroll within the page.
    QScrollBar* bar = m_preview->verticalScrollBar();
    const int before = bar->value();
    // Page 0 is shown from its top, so only Down is sure to move there; on the other pages Up is
    // used.
    QTest::keyClick(m_preview, page == 0 ? Qt::Key_Down : Qt::Key_Up);
    QVERIFY(bar->value() != before);
}

void TestReportPreview::findHighlightsMatches()
{
    // Nothing is highlighted before a search.
    QCOMPARE(highlightedPixels(*m_preview), 0);
    // Ctrl+F opens a text input dialog. The lower-case query must still find "Студент19".
    onNextModal([](QWidget* w) {
        auto* dialog = qobject_cast<QInputDialog*>(w);
        QVERIFY(dialog);
        dialog->setTextValue(QStringLiteral("студент19"));
        dialog->accept();
    });
    QTest::keyClick(m_preview, Qt::Key_F, Qt::ControlModifier);
    ReportMatch m = m_preview->currentMatch();
    QVERIFY(m.isValid());
    QCOMPARE(m_preview->document().pages[m.page].objects[m.object].text,
             QStringLiteral("Студент19"));
    QVERIFY(highlightedPixels(*m_preview) > 50);

    // F3 goes on to Студент190.., which lie on the last page, and brings it into view.
    for (int i = 0; i < 2; ++i)
        QTest::keyClick(m_preview, Qt::Key_F3);
    m = m_preview->currentMatch();
    QCOMPARE(m_preview->document().pages[m.page].objects[m.object].text,
             QStringLiteral("Студент191"));
    QCOMPARE(m_preview->currentPage(), m.page);
    QVERIFY(highlightedPixels(*m_preview) > 50);

    // Past the last match the user is told, and the next search starts over.
    for (int i = 0; i < 8; ++i)
        QTest::keyClick(m_preview, Qt::Key_F3);
    bool told = false;
    onNextModal([&told](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        told = box && box->text().contains(QStringLiteral("не найден"));
        w->close();
    });
    // This press finds nothing more, shows the message box and clears the current match. The
    // following F3 starts over at Студент19.
    QTest::keyClick(m_preview, Qt::Key_F3);
    QVERIFY(told);
    QVERIFY(!m_preview->currentMatch().isValid());
    QTest::keyClick(m_preview, Qt::Key_F3);
    m = m_preview->currentMatch();
    QCOMPARE(m_preview->document().pages[m.page].objects[m.object].text,
             QStringLiteral("Студент19"));
}

void TestReportPreview::saveAndLoadThroughKeys()
{
    // The chosen name has no extension, and the file must appear as saved.fp3.
    chooseFile(m_dir.filePath(QStringLiteral("saved")));
    QTest::keyClick(m_preview, Qt::Key_S, Qt::ControlModifier);
    const QString saved = m_dir.filePath(QStringLiteral("saved.fp3"));
    QVERIFY(QFile::exists(saved));

    // The second preview starts empty, and loading must emit documentChanged exactly once.
    ReportPreview other;
    other.show();
    QSignalSpy changed(&other, &ReportPreview::documentChanged);
    chooseFile(saved);
    QTest::keyClick(&other, Qt::Key_O, Qt::ControlModifier);
    QCOMPARE(changed.size(), 1);
    QCOMPARE(other.pageCount(), 4);
    QVERIFY(other.document() == m_preview->document());
}

void TestReportPreview::loadingGarbageKeepsPages()
{
    const QString path = m_dir.filePath(QStringLiteral("garbage.fp3"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("not a report");
    file.close();

    QSignalSpy failed(m_preview, &ReportPreview::commandFailed);
    bool told = false;
    // Choosing the file is followed by an error box, which the second callback records and closes.
    chooseFile(path, [&told](QWidget* w) {
        told = qobject_cast<QMessageBox*>(w) != nullptr;
        w->close();
    });
    QTest::keyClick(m_preview, Qt::Key_O, Qt::ControlModifier);
    QVERIFY(told);
    // commandFailed fires once with a message naming the file. The four pages already shown stay.
    QCOMPARE(failed.size(), 1);
    QVERIFY(failed.first().first().toString().contains(path));
    QCOMPARE(m_preview->pageCount(), 4);
}

void TestReportPreview::printsToPdfWithoutPrinters()
{
    const QString path = m_dir.filePath(QStringLiteral("printed.pdf"));
    // With an output file name set, printing writes a PDF, so no printer is needed.
    m_preview->printer()->setOutputFileName(path);
    bool sawDialog = false;
    // Any other window is closed, so a wrong dialog fails the check instead of blocking the test.
    onNextModal([&sawDialog](QWidget* w) {
        auto* dialog = qobject_cast<QPrintDialog*>(w);
        sawDialog = dialog != nullptr;
        if (dialog)
            dialog->accept();
        else
            w->close();
    });
    QTest::keyClick(m_preview, Qt::Key_P, Qt::ControlModifier);
    QVERIFY(sawDialog);
    QCOMPARE(pdfPageCount(path), 4);
    const QString text = pdfText(path);
    QVERIFY(text.contains(QStringLiteral("Список отфильтрованных студентов")));
    QVERIFY(text.contains(QStringLiteral("Всего студентов: 200")));
}

void TestReportPreview::contextMenuExports_data()
{
    QTest::addColumn<QString>("extension");
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<bool>("toolBar");
    QTest::newRow("pdf") << QStringLiteral("pdf") << QStringLiteral("list") << false;
    QTest::newRow("xlsx") << QStringLiteral("xlsx") << QStringLiteral("list.xlsx") << false;
    // The expected name is the chosen name plus the extension, unless it already ends with it. So
    // "list" becomes list.pdf, "list.xlsx" is kept, and "list.txt" becomes list.txt.rtf.
    QTest::newRow("rtf") << QStringLiteral("rtf") << QStringLiteral("list.txt") << false;
    QTest::newRow("pdf, tool bar") << QStringLiteral("pdf") << QStringLiteral("bar") << true;
    QTest::newRow("xlsx, tool bar") << QStringLiteral("xlsx") << QStringLiteral("bar") << true;
    QTest::newRow("rtf, tool bar") << QStringLiteral("rtf") << QStringLiteral("bar") << true;
}

void TestReportPreview::contextMenuExports()
{
    QFETCH(QString, extension);
    QFETCH(QString, chosen);
    QFETCH(bool, toolBar);
    ReportPdfExport pdf;
    ReportXlsxExport xlsx;
    ReportRtfExport rtf;
    for (ReportExportFilter* f : QList<ReportExportFilter*>{&pdf, &xlsx, &rtf})
        m_preview->addExportFilter(f);

    std::unique_ptr<QMenu> menu(m_preview->createContextMenu());
    QStringList texts;
    QAction* exportAction = nullptr;
    // The export entry is the action whose text equals the caption of the filter with the
    // requested extension.
    for (QAction* a : menu->actions()) {
        texts.append(a->text());
        for (ReportExportFilter* f : m_preview->exportFilters())
            if (a->text() == f->caption() && f->extension() == extension)
                exportAction = a;
    }
    for (const char* expected :
         {"Печать...", "Открыть...", "Сохранить...", "Найти...", "Найти далее", "Масштаб"})
        QVERIFY2(texts.contains(QString::fromUtf8(expected)), expected);
    QVERIFY(exportAction);

    chooseFile(m_dir.filePath(chosen));
    if (toolBar) {
        // The tool bar's button runs the very command of the menu.
        auto* button =
            qobject_cast<QToolButton*>(m_preview->toolBar()->widgetForAction(exportAction));
        QVERIFY(button);
        // QTRY_VERIFY polls until the button is both visible and enabled before clicking.
        QTRY_VERIFY(button->isVisible() && button->isEnabled());
        QTest::mouseClick(button, Qt::LeftButton);
    } else {
        exportAction->trigger();
    }
    const QString written =
        m_dir.filePath(chosen.endsWith(extension) ? chosen : chosen + QLatin1Char('.') + extension);
    QVERIFY2(QFile::exists(written), qPrintable(written));
}

void TestReportPreview::toolBarSharesMenuCommands()
{
    ReportPdfExport pdf;
    m_preview->addExportFilter(&pdf);
    // The tool bar is looked up by object name and must be the same one that toolBar() returns.
    auto* bar = m_preview->findChild<QToolBar*>(QStringLiteral("tbPreview"));
    QVERIFY(bar && bar == m_preview->toolBar());
    QVERIFY(bar->isVisible());
    // Above the pages, not over them.
    QVERIFY(bar->geometry().bottom() < m_preview->viewport()->geometry().top());

    std::unique_ptr<QMenu> menu(m_preview->createContextMenu());
    QList<QAction*> inMenu = menu->actions();
    // Actions one submenu level down count as being in the menu.
    for (QAction* a : menu->actions())
        if (a->menu())
            inMenu += a->menu()->actions();
    const QList<QAction*> commands{
        m_preview->printAction(),      m_preview->openAction(),    m_preview->saveAction(),
        m_preview->exportAction(&pdf), m_preview->findAction(),    m_preview->findNextAction(),
        m_preview->zoomInAction(),     m_preview->zoomOutAction(), m_preview->zoomToWidthAction()};
    const QRegularExpression russian(QStringLiteral("[А-Яа-я]"));
    for (QAction* a : commands) {
        QVERIFY(a);
        QVERIFY2(bar->actions().contains(a), qPrintable(a->text()));
        QVERIFY2(inMenu.contains(a), qPrintable(a->text()));
        // Each tooltip must contain a Cyrillic letter.
        QVERIFY2(a->toolTip().contains(russian), qPrintable(a->toolTip()));
    }
    QCOMPARE(m_preview->printAction()->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_P));
    QCOMPARE(m_preview->saveAction()->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_S));
    QCOMPARE(m_preview->openAction()->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_O));

    // Zooming from the bar changes the scale and the menu shows it.
    m_preview->setZoom(1.0);
    QTest::mouseClick(bar->widgetForAction(m_preview->zoomInAction()), Qt::LeftButton);
    QCOMPARE(m_preview->zoom(), 1.5);
    QTest::mouseClick(bar->widgetForAction(m_preview->zoomOutAction()), Qt::LeftButton);
    QTest::mouseClick(bar->widgetForAction(m_preview->zoomOutAction()), Qt::LeftButton);
    QCOMPARE(m_preview->zoom(), 0.75);

    // A filter that goes away takes its button and menu entry with it.
    {
        ReportRtfExport rtf;
        m_preview->addExportFilter(&rtf);
        QVERIFY(m_preview->exportAction(&rtf));
    }
    // Runs pending deferred deletions, so objects queued with deleteLater are gone before the
    // checks.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    m_preview->setDocument(document(2));
    // Only the PDF filter remains listed once the RTF filter is destroyed.
    QCOMPARE(m_preview->exportFilters(), QList<ReportExportFilter*>{&pdf});
    std::unique_ptr<QMenu> after(m_preview->createContextMenu());
    for (QAction* a : after->actions())
        QVERIFY(!a->text().contains(QStringLiteral("RTF")));
    for (QAction* a : bar->actions())
        QVERIFY(!a->iconText().contains(QStringLiteral("RTF")));

    // With no pages only loading makes sense.
    m_preview->clear();
    QVERIFY(!m_preview->printAction()->isEnabled());
    QVERIFY(!m_preview->saveAction()->isEnabled());
    QVERIFY(!m_preview->exportAction(&pdf)->isEnabled());
    QVERIFY(m_preview->openAction()->isEnabled());
}

void TestReportPreview::keysWorkWhilePreviewShown_data()
{
    QTest::addColumn<int>("key");
    QTest::newRow("print") << int(Qt::Key_P);
    QTest::newRow("save") << int(Qt::Key_S);
    QTest::newRow("open") << int(Qt::Key_O);
}

void TestReportPreview::keysWorkWhilePreviewShown()
{
    QFETCH(int, key);
    // The reports page of a window: the preview beside a box that has the focus, and another
    // page with a box of its own.
    QWidget window;
    auto* tabs = new QTabWidget(&window);
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(tabs);
    auto* reports = new QWidget;
    auto* reportsLayout = new QVBoxLayout(reports);
    auto* besides = new QLineEdit(reports);
    reportsLayout->addWidget(besides);
    auto* preview = new ReportPreview(reports);
    preview->setDocument(document(3));
    reportsLayout->addWidget(preview);
    auto* other = new QLineEdit;
    tabs->addTab(reports, QStringLiteral("Отчеты"));
    tabs->addTab(other, QStringLiteral("Студенты"));
    window.resize(800, 600);
    window.show();
    // Shortcuts fire only in the active window, so the test activates its window and waits for it.
    QApplication::setActiveWindow(&window);
    QVERIFY(QTest::qWaitForWindowActive(&window));
    // The action that the key's shortcut must trigger.
    QAction* command = key == Qt::Key_P   ? preview->printAction()
                       : key == Qt::Key_S ? preview->saveAction()
                                          : preview->openAction();
    QSignalSpy triggered(command, &QAction::triggered);

    // Focus rests on the box beside the preview, not on the preview, so the shortcut has to reach
    // the preview from elsewhere on its tab.
    besides->setFocus();
    bool dialogShown = false;
    // Closes whichever dialog the command opens, so the click returns.
    onNextModal([&dialogShown](QWidget* w) {
        dialogShown = true;
        w->close();
    });
    QTest::keyClick(besides, Qt::Key(key), Qt::ControlModifier);
    QCOMPARE(triggered.size(), 1);
    QVERIFY(dialogShown);

    // On another page the keys are that page's own.
    tabs->setCurrentIndex(1);
    other->setFocus();
    QTest::keyClick(other, Qt::Key(key), Qt::ControlModifier);
    // On the other tab the key must not trigger the preview's action again, so the count stays 1.
    QCOMPARE(triggered.size(), 1);
}

QTEST_MAIN(TestReportPreview)
#include "tst_reportpreview.moc"
