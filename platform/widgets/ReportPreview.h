#pragma once

#include "platform/report/ReportDocument.h"
#include "platform/report/ReportMatch.h"
#include "platform/report/ReportPageSource.h"

#include <QAbstractScrollArea>
#include <QKeySequence>
#include <QList>
#include <QPointer>

#include <functional>
#include <memory>

class QAction;
class QMenu;
class QPrinter;
class QProgressBar;
class QToolBar;
class QToolButton;
class ReportExportFilter;

// Shows prepared pages one under another and carries the commands on them: print, save, load,
// export, find, zoom and page moves, on keys, on its tool bar and in its context menu. The tool
// bar and the menu share one action per command; the actions' keys work in the whole window
// while the preview is shown.
class ReportPreview : public QAbstractScrollArea
{
    Q_OBJECT

  public:
    static constexpr int kPageGap = 12;
    static constexpr const char* kFileExtension = "fp3";

    explicit ReportPreview(QWidget* parent = nullptr);
    ~ReportPreview() override;

    void setDocument(const ReportDocument& document);
    // Pages read one at a time; they may still grow (see pagesAdded()).
    void setPages(std::shared_ptr<const ReportPageSource> pages);
    std::shared_ptr<const ReportPageSource> pages() const { return m_pages; }
    // Every page at once, read afresh (for short reports); valid until the next call.
    const ReportDocument& document() const;
    void clear();
    int pageCount() const { return m_pageCount; }
    // The pages set grew, or its last pages changed (their page count).
    void pagesAdded();

    // Long work on the pages (preparing, printing, saving, exporting): the progress bar and
    // the cancel button show while it runs, and the commands wait. total 0: not known yet.
    void beginWork();
    void showProgress(int done, int total, const QString& text);
    void endWork();
    bool isWorking() const { return m_working; }
    QProgressBar* progressBar() const { return m_progress; }
    QToolButton* cancelButton() const { return m_cancel; }

    // Zero-based; the page that page moves start from.
    int currentPage() const { return m_currentPage; }
    void setCurrentPage(int page);

    // 1.0 shows the paper at its real size on the screen.
    double zoom() const { return m_zoom; }
    void setZoom(double zoom);

    // Filters offered for export; the preview does not own them.
    void addExportFilter(ReportExportFilter* filter);
    QList<ReportExportFilter*> exportFilters() const;

    // Searches from the start of the current page; the match is shown highlighted.
    bool find(const QString& text);
    bool findNext();
    QString findText() const { return m_findText; }
    ReportMatch currentMatch() const { return m_match; }

    // The printer used by print(); its settings stay for the next print.
    QPrinter* printer();
    // Prints the range the printer was set to. Throws ReportError.
    void printTo(QPrinter& printer) const;
    // Throw ReportError.
    void saveToFile(const QString& path) const;
    void loadFromFile(const QString& path);

    // The context menu as shown; the caller owns it (not the shared actions in it).
    QMenu* createContextMenu();
    QToolBar* toolBar() const { return m_toolBar; }
    QAction* printAction() const { return m_printAction; }
    QAction* openAction() const { return m_openAction; }
    QAction* saveAction() const { return m_saveAction; }
    QAction* findAction() const { return m_findAction; }
    QAction* findNextAction() const { return m_findNextAction; }
    QAction* zoomInAction() const { return m_zoomInAction; }
    QAction* zoomOutAction() const { return m_zoomOutAction; }
    QAction* zoomToWidthAction() const { return m_zoomToWidthAction; }
    // The command of an export filter added before; null for others.
    QAction* exportAction(const ReportExportFilter* filter) const;

  public slots:
    void print();
    void save();
    void open();
    void exportWith(ReportExportFilter* filter);
    void askFind();
    void findNextOrAsk();
    void zoomIn();
    void zoomOut();
    void zoomToPageWidth();

  signals:
    void documentChanged();
    // Pages came to the pages set shown (while it is prepared), or a new set is shown.
    void pageCountChanged(int count);
    void currentPageChanged(int page);
    // A command failed; the message has been shown to the user.
    void commandFailed(const QString& message);
    // The cancel button was pressed while work was going on.
    void cancelRequested();

  protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

  private:
    struct ExportCommand
    {
        QPointer<ReportExportFilter> filter;
        QPointer<QAction> action;
    };

    QAction* addCommand(const QString& text, const QString& iconText, const QString& toolTip,
                        const QKeySequence& key);
    void createCommands();
    void updateCommands();
    void placeToolBar();
    bool handlesKey(const QKeyEvent* event) const;
    double dotsPerMm() const;
    QSize pageSizePx() const;
    int pageStride() const;
    QRect pageRect(int page) const;
    void updateScrollBars();
    void scrollToPage(int page);
    void showMatch();
    void updateCurrentFromScroll();
    void showError(const QString& message);
    void showInfo(const QString& message);
    QString askSaveName(const QString& caption, const QString& filter, const QString& extension);
    // Runs work on the pages with the progress shown, the window answering between pages;
    // false when the user cancelled it or it failed (the error has been shown).
    bool runWork(const QString& what, const std::function<void(const ReportProgress&)>& work);

    std::shared_ptr<const ReportPageSource> m_pages;
    mutable ReportDocument m_wholeDocument;
    ReportPageSetup m_setup;
    int m_pageCount = 0;
    bool m_working = false;
    bool m_cancelPressed = false;
    QProgressBar* m_progress = nullptr;
    QToolButton* m_cancel = nullptr;
    QAction* m_progressAction = nullptr;
    QAction* m_cancelAction = nullptr;
    double m_zoom = 1.0;
    int m_currentPage = 0;
    bool m_scrollingToPage = false;
    QString m_findText;
    ReportMatch m_match;
    QList<ExportCommand> m_exports;
    QToolBar* m_toolBar = nullptr;
    QAction* m_printAction = nullptr;
    QAction* m_openAction = nullptr;
    QAction* m_saveAction = nullptr;
    QAction* m_exportSeparator = nullptr;
    QAction* m_findAction = nullptr;
    QAction* m_findNextAction = nullptr;
    QAction* m_zoomInAction = nullptr;
    QAction* m_zoomOutAction = nullptr;
    QAction* m_zoomToWidthAction = nullptr;
    std::unique_ptr<QPrinter> m_printer;
    QString m_lastDir;
};
