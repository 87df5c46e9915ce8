/*
 * Shows prepared report pages from a ReportPageSource stacked vertically at a chosen zoom in a
 * scroll area, with a toolbar placed in the viewport's top margin. The toolbar and context menu
 * carry print, open, save, find, zoom and one command per export filter. Geometry follows one
 * chain: dotsPerMm, then pageSizePx, pageStride and pageRect, all of which feed updateScrollBars
 * and paintEvent. Long work goes through runWork, which shows progress and a cancel button, pumps
 * events and sets m_working, and each command checks that flag. The current page follows
 * scrolling, key commands and search matches. Work lambdas copy the shared page source so it stays
 * alive even if the preview switches documents meanwhile.
 */
#include "platform/widgets/ReportPreview.h"

#include "platform/report/ReportCancelled.h"
#include "platform/report/ReportDocumentPages.h"
#include "platform/report/ReportError.h"
#include "platform/report/ReportExportFilter.h"
#include "platform/report/ReportFile.h"
#include "platform/report/ReportPainter.h"
#include "platform/report/ReportRenderer.h"
#include "platform/report/ReportTextFinder.h"

#include <QAction>
#include <QActionGroup>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QKeyEvent>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProgressBar>
#include <QScrollBar>
#include <QToolBar>
#include <QToolButton>

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

const QColor kDeskColour(0x80, 0x80, 0x80);
// Pixels per arrow key press and per scroll bar single step.
constexpr int kLineStep = 20;
// Kept in ascending order, because zoomIn and zoomOut walk it in that order and in reverse.
constexpr double kZoomSteps[] = {0.5, 0.75, 1.0, 1.5, 2.0};

// The suffix is compared without case: with "pdf", "out.PDF" is kept and "out.txt" becomes
// "out.txt.pdf".
QString withExtension(const QString& path, const QString& extension)
{
    if (QFileInfo(path).suffix().compare(extension, Qt::CaseInsensitive) == 0)
        return path;
    return path + QLatin1Char('.') + extension;
}

} // namespace

ReportPreview::ReportPreview(QWidget* parent)
    : QAbstractScrollArea(parent), m_pages(std::make_shared<ReportDocumentPages>(ReportDocument()))
{
    setFocusPolicy(Qt::StrongFocus);
    // No auto fill, because paintEvent fills the whole exposed area itself.
    viewport()->setAutoFillBackground(false);
    setFrameShape(QFrame::NoFrame);
    createCommands();
    updateScrollBars();
}

QAction* ReportPreview::addCommand(const QString& text, const QString& iconText,
                                   const QString& toolTip, const QKeySequence& key)
{
    auto* action = new QAction(text, this);
    action->setIconText(iconText);
    // The tooltip shows the shortcut in the platform's own notation when there is one.
    action->setToolTip(key.isEmpty() ? toolTip
                                     : QStringLiteral("%1 (%2)").arg(
                                           toolTip, key.toString(QKeySequence::NativeText)));
    if (!key.isEmpty()) {
        action->setShortcut(key);
        // Keys reach the command from anywhere in the window, but only while the preview is
        // shown: a hidden page's actions take no keys.
        action->setShortcutContext(Qt::WindowShortcut);
        // Only commands with a key are added to the widget, since only they need a shortcut.
        addAction(action);
    }
    return action;
}

void ReportPreview::createCommands()
{
    m_printAction = addCommand(QStringLiteral("Печать..."), QStringLiteral("Печать"),
                               QStringLiteral("Печать отчета"), QKeySequence(Qt::CTRL | Qt::Key_P));
    connect(m_printAction, &QAction::triggered, this, &ReportPreview::print);
    m_openAction =
        addCommand(QStringLiteral("Открыть..."), QStringLiteral("Открыть"),
                   QStringLiteral("Открыть сохраненный отчет"), QKeySequence(Qt::CTRL | Qt::Key_O));
    connect(m_openAction, &QAction::triggered, this, &ReportPreview::open);
    m_saveAction =
        addCommand(QStringLiteral("Сохранить..."), QStringLiteral("Сохранить"),
                   QStringLiteral("Сохранить отчет в файл"), QKeySequence(Qt::CTRL | Qt::Key_S));
    connect(m_saveAction, &QAction::triggered, this, &ReportPreview::save);
    m_findAction = addCommand(QStringLiteral("Найти..."), QStringLiteral("Найти"),
                              QStringLiteral("Найти текст"), QKeySequence(Qt::CTRL | Qt::Key_F));
    connect(m_findAction, &QAction::triggered, this, &ReportPreview::askFind);
    m_findNextAction = addCommand(QStringLiteral("Найти далее"), QStringLiteral("Далее"),
                                  QStringLiteral("Найти далее"), QKeySequence(Qt::Key_F3));
    connect(m_findNextAction, &QAction::triggered, this, &ReportPreview::findNextOrAsk);
    m_zoomInAction = addCommand(QStringLiteral("Увеличить"), QStringLiteral("+"),
                                QStringLiteral("Увеличить масштаб"), QKeySequence());
    connect(m_zoomInAction, &QAction::triggered, this, &ReportPreview::zoomIn);
    m_zoomOutAction = addCommand(QStringLiteral("Уменьшить"), QStringLiteral("−"),
                                 QStringLiteral("Уменьшить масштаб"), QKeySequence());
    connect(m_zoomOutAction, &QAction::triggered, this, &ReportPreview::zoomOut);
    m_zoomToWidthAction =
        addCommand(QStringLiteral("По ширине страницы"), QStringLiteral("По ширине"),
                   QStringLiteral("Масштаб по ширине страницы"), QKeySequence());
    connect(m_zoomToWidthAction, &QAction::triggered, this, &ReportPreview::zoomToPageWidth);

    // The toolbar is a child of the scroll area, not of the viewport, so it does not scroll;
    // placeToolBar puts it in the viewport's top margin.
    m_toolBar = new QToolBar(this);
    m_toolBar->setObjectName(QStringLiteral("tbPreview"));
    m_toolBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    m_toolBar->setFocusPolicy(Qt::NoFocus);
    m_toolBar->addAction(m_printAction);
    m_toolBar->addSeparator();
    m_toolBar->addAction(m_openAction);
    m_toolBar->addAction(m_saveAction);
    // Export commands are inserted before this separator, between save and find.
    m_exportSeparator = m_toolBar->addSeparator();
    m_toolBar->addSeparator();
    m_toolBar->addAction(m_findAction);
    m_toolBar->addAction(m_findNextAction);
    m_toolBar->addSeparator();
    m_toolBar->addAction(m_zoomOutAction);
    m_toolBar->addAction(m_zoomInAction);
    m_toolBar->addAction(m_zoomToWidthAction);
    m_toolBar->addSeparator();
    m_progress = new QProgressBar(m_toolBar);
    m_progress->setObjectName(QStringLiteral("prgReportProgress"));
    m_progress->setMaximumWidth(260);
    m_progress->setTextVisible(true);
    // Progress and cancel are widget actions, hidden until beginWork shows them.
    m_progressAction = m_toolBar->addWidget(m_progress);
    m_cancel = new QToolButton(m_toolBar);
    m_cancel->setObjectName(QStringLiteral("btnReportCancel"));
    m_cancel->setText(QStringLiteral("Отмена"));
    m_cancel->setFocusPolicy(Qt::NoFocus);
    // The flag is read by runWork's progress callback, which asks the running work to stop.
    connect(m_cancel, &QToolButton::clicked, this, [this] {
        m_cancelPressed = true;
        emit cancelRequested();
    });
    m_cancelAction = m_toolBar->addWidget(m_cancel);
    m_progressAction->setVisible(false);
    m_cancelAction->setVisible(false);
    // Placed only after everything is added, because the margin depends on the toolbar's size
    // hint.
    placeToolBar();
    updateCommands();
}

void ReportPreview::placeToolBar()
{
    const int height = m_toolBar->sizeHint().height();
    // The top margin reserved equals the toolbar's height, and the toolbar then fills that strip
    // across the viewport's width. Resizing repeats this.
    setViewportMargins(0, height, 0, 0);
    const QRect area = viewport()->geometry();
    m_toolBar->setGeometry(area.left(), area.top() - height, area.width(), height);
}

void ReportPreview::updateCommands()
{
    // Commands that need pages are off during work as well, and open only needs no work running.
    const bool hasPages = m_pageCount > 0 && !m_working;
    for (QAction* a : {m_printAction, m_saveAction, m_findAction, m_findNextAction})
        a->setEnabled(hasPages);
    m_openAction->setEnabled(!m_working);
    for (const ExportCommand& e : std::as_const(m_exports))
        if (e.action)
            e.action->setEnabled(hasPages && e.filter);
}

QAction* ReportPreview::exportAction(const ReportExportFilter* filter) const
{
    // A null filter never matches, even against entries whose filter has been deleted.
    for (const ExportCommand& e : m_exports)
        if (filter && e.filter == filter)
            return e.action.data();
    return nullptr;
}

ReportPreview::~ReportPreview() = default;

void ReportPreview::setDocument(const ReportDocument& document)
{
    setPages(std::make_shared<ReportDocumentPages>(document));
}

void ReportPreview::setPages(std::shared_ptr<const ReportPageSource> pages)
{
    // A null source is replaced by empty document pages.
    m_pages = pages ? std::move(pages) : std::make_shared<ReportDocumentPages>(ReportDocument());
    // The cached whole document is cleared, so document() rebuilds it from the new pages.
    m_wholeDocument = ReportDocument();
    m_setup = m_pages->setup();
    m_pageCount = m_pages->pageCount();
    m_match = ReportMatch();
    m_currentPage = 0;
    updateScrollBars();
    // Scrolls to the top; the flag in scrollToPage keeps the scroll from overwriting the current
    // page, which is set to 0 here.
    scrollToPage(0);
    updateCommands();
    viewport()->update();
    emit documentChanged();
    emit pageCountChanged(m_pageCount);
    emit currentPageChanged(m_currentPage);
}

const ReportDocument& ReportPreview::document() const
{
    // Rebuilt from the pages on every call into a mutable cache; the reference stays valid until
    // the next call.
    m_wholeDocument = m_pages->toDocument();
    return m_wholeDocument;
}

// For a source that grows while it is being built: counts, scroll ranges and commands are
// refreshed, while the current page and scroll position stay where they are.
void ReportPreview::pagesAdded()
{
    const int before = m_pageCount;
    m_pageCount = m_pages->pageCount();
    if (m_pageCount != before)
        emit pageCountChanged(m_pageCount);
    updateScrollBars();
    updateCommands();
    viewport()->update();
}

void ReportPreview::beginWork()
{
    m_working = true;
    m_cancelPressed = false;
    // A range of 0..0 makes the bar a busy indicator until showProgress is given a total.
    m_progress->setRange(0, 0);
    m_progress->setValue(0);
    m_progressAction->setVisible(true);
    m_cancelAction->setVisible(true);
    updateCommands();
}

void ReportPreview::showProgress(int done, int total, const QString& text)
{
    // done is clamped into range, so done 12 with total 10 shows 10; a zero or negative total goes
    // back to busy.
    if (total > 0) {
        m_progress->setRange(0, total);
        m_progress->setValue(std::clamp(done, 0, total));
    } else {
        m_progress->setRange(0, 0);
    }
    m_progress->setFormat(text);
}

void ReportPreview::endWork()
{
    m_working = false;
    m_progressAction->setVisible(false);
    m_cancelAction->setVisible(false);
    updateCommands();
}

bool ReportPreview::runWork(const QString& what,
                            const std::function<void(const ReportProgress&)>& work)
{
    beginWork();
    QElapsedTimer shown;
    shown.start();
    // The callback tells the work whether to go on. Updates are limited to one per 30 ms, except
    // the last one, which is always shown.
    const ReportProgress progress = [&](int done, int total) {
        // The window answers between pages; the commands wait until the work ends.
        if (shown.elapsed() >= 30 || done == total) {
            showProgress(done, total,
                         QStringLiteral("%1: %2 из %3").arg(what).arg(done).arg(total));
            // Pumping events lets the cancel click and repaints through. Print, save, open and
            // export each check m_working, so none of them restarts while work is running.
            QCoreApplication::processEvents();
            shown.restart();
        }
        return !m_cancelPressed;
    };
    bool ok = false;
    try {
        work(progress);
        ok = true;
    } catch (const ReportCancelled&) {
    } catch (const ReportError& e) {
        // Work state ends before the error box, so the box appears with the commands already
        // restored.
        endWork();
        showError(e.message());
        return false;
    }
    endWork();
    return ok;
}

void ReportPreview::clear()
{
    setDocument(ReportDocument());
}

void ReportPreview::setCurrentPage(int page)
{
    if (m_pageCount == 0)
        return;
    // Clamped: with 7 pages, a request for page 9 shows page 6 and −1 shows page 0.
    page = std::clamp(page, 0, pageCount() - 1);
    scrollToPage(page);
    if (page != m_currentPage) {
        m_currentPage = page;
        emit currentPageChanged(page);
    }
    viewport()->update();
}

void ReportPreview::setZoom(double zoom)
{
    // Zoom is clamped to 0.1–8; an unchanged value does nothing.
    zoom = std::clamp(zoom, 0.1, 8.0);
    if (zoom == m_zoom)
        return;
    // The page is saved before the ranges change, and then the view scrolls back to that page's
    // top at the new zoom.
    const int page = m_currentPage;
    m_zoom = zoom;
    updateScrollBars();
    scrollToPage(page);
    viewport()->update();
}

void ReportPreview::addExportFilter(ReportExportFilter* filter)
{
    // Null or already-registered filters are ignored.
    if (!filter || exportFilters().contains(filter))
        return;
    ExportCommand command;
    command.filter = filter;
    // The toolbar shows the extension in upper case; the tooltip is the caption without its dots.
    command.action = addCommand(filter->caption(), filter->extension().toUpper(),
                                filter->caption().remove(QStringLiteral("...")), QKeySequence());
    // The command is captured by value with its QPointer, so triggering the action after the
    // filter is gone does nothing.
    connect(command.action, &QAction::triggered, this, [this, command] {
        if (command.filter)
            exportWith(command.filter);
    });
    // A filter deleted before the preview takes its command with it.
    connect(filter, &QObject::destroyed, command.action, &QObject::deleteLater);
    // Entries whose filter or action has been destroyed are dropped before the new one is added.
    m_exports.removeIf([](const ExportCommand& e) { return !e.filter || !e.action; });
    m_toolBar->insertAction(m_exportSeparator, command.action);
    m_exports.append(command);
    updateCommands();
}

QList<ReportExportFilter*> ReportPreview::exportFilters() const
{
    QList<ReportExportFilter*> filters;
    for (const ExportCommand& e : m_exports)
        if (e.filter)
            filters.append(e.filter.data());
    return filters;
}

bool ReportPreview::find(const QString& text)
{
    m_findText = text;
    // A new search starts from the current page.
    m_match = ReportTextFinder::find(*m_pages, text, m_currentPage);
    showMatch();
    return m_match.isValid();
}

bool ReportPreview::findNext()
{
    // The search continues after the last match with the saved text.
    m_match = ReportTextFinder::findNext(*m_pages, m_findText, m_match);
    showMatch();
    return m_match.isValid();
}

void ReportPreview::showMatch()
{
    if (m_match.isValid()) {
        // Bring the matched object into view.
        const ReportPage matched = m_pages->page(m_match.page);
        const ReportTextObject& o = matched.objects[m_match.object];
        const double k = dotsPerMm();
        const QRect page = pageRect(m_match.page);
        // Object rectangles are measured from the page margins, so the margin is added before
        // scaling. A 10 mm margin, an object at 5 mm and 4 px per mm put the object 60 px from the
        // page's left.
        const QPointF area(m_setup.marginsMm.left(), m_setup.marginsMm.top());
        const QRect r =
            QRectF(page.topLeft() + (area + o.rectMm.topLeft()) * k, o.rectMm.size() * k)
                .toAlignedRect();
        QScrollBar* v = verticalScrollBar();
        QScrollBar* h = horizontalScrollBar();
        // A match outside the view is centred vertically, and its left edge is brought to one page
        // gap from the view's left.
        if (r.top() < 0 || r.bottom() > viewport()->height())
            v->setValue(v->value() + r.center().y() - viewport()->height() / 2);
        if (r.left() < 0 || r.right() > viewport()->width())
            h->setValue(h->value() + r.left() - kPageGap);
        // Set after scrolling, because scrolling resets the current page from the view's middle.
        if (m_currentPage != m_match.page) {
            m_currentPage = m_match.page;
            emit currentPageChanged(m_currentPage);
        }
    }
    viewport()->update();
}

QPrinter* ReportPreview::printer()
{
    // Created on first use and kept, so printer choices carry over between print commands.
    if (!m_printer)
        m_printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    return m_printer.get();
}

void ReportPreview::printTo(QPrinter& printer) const
{
    // Printer pages are numbered from 1 and renderer pages from 0: a range of 2–4 renders 1..3.
    // Other range modes print everything.
    int first = 0;
    int last = pageCount() - 1;
    switch (printer.printRange()) {
    case QPrinter::PageRange:
        first = printer.fromPage() - 1;
        last = printer.toPage() - 1;
        break;
    case QPrinter::CurrentPage:
        first = last = m_currentPage;
        break;
    default:
        break;
    }
    ReportRenderer::render(printer, *m_pages, first, last);
}

void ReportPreview::saveToFile(const QString& path) const
{
    ReportFile::save(*m_pages, path);
}

void ReportPreview::loadFromFile(const QString& path)
{
    setDocument(ReportFile::load(path));
}

void ReportPreview::print()
{
    if (m_pageCount == 0 || m_working)
        return;
    QPrinter* p = printer();
    // Each prepared page goes on a sheet of its own paper size.
    p->setFullPage(true);
    p->setPageSize(m_setup.fullPageLayout().pageSize());
    p->setPageOrientation(m_setup.orientation);
    const QString title = m_pages->title();
    // An untitled report gets a fixed default name.
    const QString docName = title.isEmpty() ? QStringLiteral("Отчет") : title;
    p->setDocName(docName);
    // With no printer installed the dialog offers only a PDF file: suggest a file, not a folder.
    if (p->outputFileName().isEmpty() && QPrinterInfo::availablePrinterNames().isEmpty())
        p->setOutputFileName(
            QDir(m_lastDir.isEmpty() ? QDir::homePath() : m_lastDir).filePath(docName + ".pdf"));
    QPrintDialog dialog(p, this);
    dialog.setMinMax(1, pageCount());
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, true);
    dialog.setOption(QAbstractPrintDialog::PrintCurrentPage, true);
    if (dialog.exec() != QDialog::Accepted)
        return;
    int first = 0;
    int last = pageCount() - 1;
    if (p->printRange() == QPrinter::PageRange) {
        first = p->fromPage() - 1;
        last = p->toPage() - 1;
    } else if (p->printRange() == QPrinter::CurrentPage) {
        first = last = m_currentPage;
    }
    // This copy keeps the source alive for the whole run, even if the preview switches to another
    // document while events are pumped.
    const std::shared_ptr<const ReportPageSource> pages = m_pages;
    runWork(QStringLiteral("Печать"), [&](const ReportProgress& progress) {
        ReportRenderer::render(*p, *pages, first, last, progress);
    });
}

void ReportPreview::save()
{
    if (m_pageCount == 0 || m_working)
        return;
    const QString ext = QString::fromLatin1(kFileExtension);
    const QString path = askSaveName(QStringLiteral("Сохранить отчет"),
                                     QStringLiteral("Подготовленный отчет (*.fp3)"), ext);
    // An empty path means the dialog was cancelled.
    if (path.isEmpty())
        return;
    const std::shared_ptr<const ReportPageSource> pages = m_pages;
    runWork(QStringLiteral("Сохранение"),
            [&](const ReportProgress& progress) { ReportFile::save(*pages, path, progress); });
}

void ReportPreview::open()
{
    if (m_working)
        return;
    const QString path =
        QFileDialog::getOpenFileName(this, QStringLiteral("Открыть отчет"), m_lastDir,
                                     QStringLiteral("Подготовленный отчет (*.fp3);;Все файлы (*)"));
    if (path.isEmpty())
        return;
    // The folder is remembered for the next open, save or export dialog.
    m_lastDir = QFileInfo(path).absolutePath();
    try {
        // If loading throws, setDocument is never reached, so the current pages stay.
        loadFromFile(path);
    } catch (const ReportError& e) {
        showError(e.message());
    }
}

void ReportPreview::exportWith(ReportExportFilter* filter)
{
    if (!filter || m_pageCount == 0 || m_working)
        return;
    const QString path = askSaveName(filter->caption().remove(QStringLiteral("...")),
                                     filter->fileFilter(), filter->extension());
    if (path.isEmpty())
        return;
    const std::shared_ptr<const ReportPageSource> pages = m_pages;
    // The filter may be destroyed while events are pumped; the guard then skips the export.
    const QPointer<ReportExportFilter> guard(filter);
    runWork(QStringLiteral("Экспорт"), [&](const ReportProgress& progress) {
        if (guard)
            guard->exportPages(*pages, path, progress);
    });
}

void ReportPreview::askFind()
{
    bool ok = false;
    const QString text =
        QInputDialog::getText(this, QStringLiteral("Поиск"), QStringLiteral("Найти текст:"),
                              QLineEdit::Normal, m_findText, &ok);
    // Cancelling or entering nothing leaves the previous search text unchanged.
    if (!ok || text.isEmpty())
        return;
    if (!find(text))
        showInfo(QStringLiteral("Текст \"%1\" не найден.").arg(text));
}

void ReportPreview::findNextOrAsk()
{
    if (m_findText.isEmpty()) {
        askFind();
        return;
    }
    // After the last match the next search starts again from the first page.
    if (!findNext())
        showInfo(QStringLiteral("Текст \"%1\" не найден.").arg(m_findText));
}

QString ReportPreview::askSaveName(const QString& caption, const QString& filter,
                                   const QString& extension)
{
    const QString chosen = QFileDialog::getSaveFileName(this, caption, m_lastDir, filter);
    if (chosen.isEmpty())
        return {};
    // Remembered before the extension is added; the folder is the same either way.
    m_lastDir = QFileInfo(chosen).absolutePath();
    return withExtension(chosen, extension);
}

void ReportPreview::showError(const QString& message)
{
    // Listeners hear about the failure before the modal box blocks.
    emit commandFailed(message);
    QMessageBox::critical(this, QStringLiteral("Ошибка"), message);
}

void ReportPreview::showInfo(const QString& message)
{
    QMessageBox::information(this, QStringLiteral("Поиск"), message);
}

QMenu* ReportPreview::createContextMenu()
{
    // Built anew for each popup, so the zoom check marks show the current zoom.
    auto* menu = new QMenu(this);
    menu->addAction(m_printAction);
    menu->addSeparator();
    menu->addAction(m_openAction);
    menu->addAction(m_saveAction);
    bool exports = false;
    for (const ExportCommand& e : std::as_const(m_exports)) {
        if (!e.filter || !e.action)
            continue;
        if (!exports)
            menu->addSeparator();
        exports = true;
        menu->addAction(e.action);
    }
    menu->addSeparator();
    menu->addAction(m_findAction);
    menu->addAction(m_findNextAction);
    menu->addSeparator();
    QMenu* zoomMenu = menu->addMenu(QStringLiteral("Масштаб"));
    auto* group = new QActionGroup(zoomMenu);
    for (double z : kZoomSteps) {
        // 0.75 is labelled "75 %". Exactly one step is checked, within 1e-6 of the current zoom;
        // at a zoom between steps, none is.
        QAction* a = zoomMenu->addAction(QStringLiteral("%1 %").arg(int(std::lround(z * 100))),
                                         this, [this, z] { setZoom(z); });
        a->setCheckable(true);
        a->setChecked(std::abs(m_zoom - z) < 1e-6);
        group->addAction(a);
    }
    zoomMenu->addSeparator();
    zoomMenu->addAction(m_zoomInAction);
    zoomMenu->addAction(m_zoomOutAction);
    zoomMenu->addAction(m_zoomToWidthAction);
    return menu;
}

void ReportPreview::zoomIn()
{
    // Picks the first step above the current zoom: 0.9 goes to 1.0, and at 2.0 or above nothing
    // happens.
    for (double z : kZoomSteps)
        if (z > m_zoom + 1e-6) {
            setZoom(z);
            return;
        }
}

void ReportPreview::zoomOut()
{
    // Mirrors zoomIn: from the top, the first step below the current zoom.
    for (auto it = std::rbegin(kZoomSteps); it != std::rend(kZoomSteps); ++it)
        if (*it < m_zoom - 1e-6) {
            setZoom(*it);
            return;
        }
}

void ReportPreview::zoomToPageWidth()
{
    // Paper width in pixels at 100 %: 210 mm at 96 dpi is about 793.7 px. The zoom is then the
    // viewport width, less a page gap on each side, divided by that.
    const double paper = m_setup.pageSizeMm().width() * viewport()->logicalDpiX() / 25.4;
    if (paper > 0)
        setZoom((viewport()->width() - 2 * kPageGap) / paper);
}

bool ReportPreview::handlesKey(const QKeyEvent* e) const
{
    // The keypad flag is ignored, so keypad arrows and Home/End count as the plain keys.
    const auto mods = e->modifiers() & ~Qt::KeypadModifier;
    // Ctrl+Home and Ctrl+End act like plain Home and End in keyPressEvent, which switches on the
    // key alone.
    if (mods == Qt::ControlModifier)
        return e->key() == Qt::Key_P || e->key() == Qt::Key_S || e->key() == Qt::Key_O ||
               e->key() == Qt::Key_F || e->key() == Qt::Key_Home || e->key() == Qt::Key_End;
    if (mods == Qt::NoModifier)
        switch (e->key()) {
        case Qt::Key_F3:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
        case Qt::Key_Home:
        case Qt::Key_End:
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_Left:
        case Qt::Key_Right:
            return true;
        default:
            return false;
        }
    return false;
}

bool ReportPreview::event(QEvent* event)
{
    // Window-wide shortcuts on the same keys must not take them away from the preview.
    if (event->type() == QEvent::ShortcutOverride && handlesKey(static_cast<QKeyEvent*>(event))) {
        // Accepting the override makes the key arrive here as a key press, and keyPressEvent then
        // runs the matching command.
        event->accept();
        return true;
    }
    return QAbstractScrollArea::event(event);
}

void ReportPreview::keyPressEvent(QKeyEvent* e)
{
    if (!handlesKey(e)) {
        QAbstractScrollArea::keyPressEvent(e);
        return;
    }
    switch (e->key()) {
    case Qt::Key_P:
        print();
        break;
    case Qt::Key_S:
        save();
        break;
    case Qt::Key_O:
        open();
        break;
    case Qt::Key_F:
        askFind();
        break;
    case Qt::Key_F3:
        findNextOrAsk();
        break;
    case Qt::Key_PageUp:
        // PageUp and PageDown step whole pages; setCurrentPage clamps at the ends.
        setCurrentPage(m_currentPage - 1);
        break;
    case Qt::Key_PageDown:
        setCurrentPage(m_currentPage + 1);
        break;
    case Qt::Key_Home:
        setCurrentPage(0);
        break;
    case Qt::Key_End:
        setCurrentPage(pageCount() - 1);
        break;
    case Qt::Key_Up:
        verticalScrollBar()->setValue(verticalScrollBar()->value() - kLineStep);
        break;
    case Qt::Key_Down:
        verticalScrollBar()->setValue(verticalScrollBar()->value() + kLineStep);
        break;
    case Qt::Key_Left:
        horizontalScrollBar()->setValue(horizontalScrollBar()->value() - kLineStep);
        break;
    case Qt::Key_Right:
        horizontalScrollBar()->setValue(horizontalScrollBar()->value() + kLineStep);
        break;
    default:
        break;
    }
    // Every handled key is accepted, including keys whose command returned early.
    e->accept();
}

void ReportPreview::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu* menu = createContextMenu();
    // The menu deletes itself on close, so a new one each time does not pile up.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

double ReportPreview::dotsPerMm() const
{
    // Zoom times screen dots per millimetre: 96 dpi at zoom 1 gives about 3.78 px per mm.
    return viewport()->logicalDpiY() * m_zoom / 25.4;
}

QSize ReportPreview::pageSizePx() const
{
    const QSizeF mm = m_setup.pageSizeMm();
    // Rounded per side: 210 × 297 mm at 3.78 px per mm is about 794 × 1123 px.
    return QSize(int(std::lround(mm.width() * dotsPerMm())),
                 int(std::lround(mm.height() * dotsPerMm())));
}

int ReportPreview::pageStride() const
{
    return pageSizePx().height() + kPageGap;
}

QRect ReportPreview::pageRect(int page) const
{
    const QSize size = pageSizePx();
    const int contentWidth = size.width() + 2 * kPageGap;
    int x = kPageGap - horizontalScrollBar()->value();
    // Narrow content is centred and ignores horizontal scrolling; wider content starts one gap in
    // and follows the bar.
    if (contentWidth < viewport()->width())
        x = (viewport()->width() - size.width()) / 2;
    // Page i's top is one gap plus i strides, less the vertical scroll.
    const int y = kPageGap + page * pageStride() - verticalScrollBar()->value();
    return QRect(QPoint(x, y), size);
}

void ReportPreview::updateScrollBars()
{
    const QSize size = pageSizePx();
    // Each page takes a stride, and one extra gap closes the bottom: 3 pages need 3 strides plus a
    // gap.
    const int contentHeight = pageCount() * pageStride() + kPageGap;
    const int contentWidth = size.width() + 2 * kPageGap;
    const QSize view = viewport()->size();
    // Clamped at 0, so content shorter than the view gives an empty range, not a negative one.
    verticalScrollBar()->setRange(0, std::max(0, contentHeight - view.height()));
    verticalScrollBar()->setPageStep(view.height());
    verticalScrollBar()->setSingleStep(kLineStep);
    horizontalScrollBar()->setRange(0, std::max(0, contentWidth - view.width()));
    horizontalScrollBar()->setPageStep(view.width());
    horizontalScrollBar()->setSingleStep(kLineStep);
}

void ReportPreview::scrollToPage(int page)
{
    // The flag stops updateCurrentFromScroll while scrolling here, so callers decide the current
    // page. The page then shows with one gap above it.
    m_scrollingToPage = true;
    verticalScrollBar()->setValue(std::max(page, 0) * pageStride());
    m_scrollingToPage = false;
}

void ReportPreview::updateCurrentFromScroll()
{
    if (m_scrollingToPage || m_pageCount == 0)
        return;
    // The page under the middle of the view.
    const int middle = verticalScrollBar()->value() + viewport()->height() / 2;
    // With a stride of 1133, a scroll of 2000 and a 600 px view, the middle is 2300, which is page
    // 2. A stride of at least 1 prevents division by zero.
    const int page = std::clamp(middle / std::max(pageStride(), 1), 0, pageCount() - 1);
    if (page != m_currentPage) {
        m_currentPage = page;
        emit currentPageChanged(page);
    }
}

// The deltas are unused because pageRect reads the bars directly, so the whole viewport is
// repainted.
void ReportPreview::scrollContentsBy(int, int)
{
    updateCurrentFromScroll();
    viewport()->update();
}

void ReportPreview::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    placeToolBar();
    // The margin and toolbar are set again first, because the scroll ranges depend on the viewport
    // size.
    updateScrollBars();
}

void ReportPreview::paintEvent(QPaintEvent* event)
{
    QPainter painter(viewport());
    // The desk colour is drawn even with no pages.
    painter.fillRect(event->rect(), kDeskColour);
    if (m_pageCount == 0)
        return;
    ReportPainter pagePainter(painter, dotsPerMm());
    const int stride = std::max(pageStride(), 1);
    const int top = verticalScrollBar()->value();
    // Painting starts at the first page that can reach the view, so earlier pages are never laid
    // out.
    const int first = std::clamp((top - kPageGap) / stride, 0, pageCount() - 1);
    for (int i = first; i < pageCount(); ++i) {
        const QRect r = pageRect(i);
        // Pages are in vertical order, so the first one below the view ends the loop; pages
        // outside the exposed area are skipped.
        if (r.top() > viewport()->height())
            break;
        if (!r.intersects(event->rect()))
            continue;
        // A grey copy offset by 3 px acts as the page's shadow.
        painter.fillRect(r.translated(3, 3), QColor(0x50, 0x50, 0x50));
        painter.fillRect(r, Qt::white);
        // Only the page holding the match gets the highlight.
        const ReportMatch* hl = m_match.isValid() && m_match.page == i ? &m_match : nullptr;
        pagePainter.paintPage(m_setup, m_pages->page(i), r.topLeft(), hl);
    }

    const QString where =
        QStringLiteral("Страница %1 из %2").arg(m_currentPage + 1).arg(pageCount());
    painter.setFont(font());
    const QRect text = painter.fontMetrics().boundingRect(where).adjusted(-6, -3, 6, 3);
    // The page label sits 8 px in from the bottom-right corner, with 6 px side and 3 px top and
    // bottom padding.
    const QRect box(viewport()->width() - text.width() - 8,
                    viewport()->height() - text.height() - 8, text.width(), text.height());
    painter.fillRect(box, QColor(255, 255, 255, 220));
    painter.setPen(Qt::black);
    painter.drawText(box, Qt::AlignCenter, where);
}
