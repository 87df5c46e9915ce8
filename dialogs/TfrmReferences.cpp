/*
 * Dialog with one ReferencePage tab per reference list, built from a table of page definitions.
 * Add, edit and delete actions have shortcuts and mirror buttons. The actions forward to whichever
 * page is current. updateActions enables them from m_editable, which is taken from the first
 * page's list, and from whether the current page has a row. Each page's currentChanged and each
 * tab switch call updateActions, and activating a grid row triggers the edit action. The
 * destructor cuts these connections before the child pages are destroyed. changed reports whether
 * any page changed.
 */
#include "dialogs/TfrmReferences.h"

#include "data/ReferenceList.h"
#include "data/ReferenceTable.h"
#include "dialogs/RecordDialog.h"
#include "dialogs/ReferencePage.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// The action is owned by and added to the widget, with a window-wide shortcut context, so its key
// works anywhere in that window.
QAction* command(QWidget* owner, const char* name, const QString& caption, const QKeySequence& key)
{
    auto* a = new QAction(caption, owner);
    a->setObjectName(QString::fromLatin1(name));
    a->setShortcut(key);
    a->setShortcutContext(Qt::WindowShortcut);
    owner->addAction(a);
    return a;
}

// The button mirrors an action: a click triggers the action, the tooltip shows the caption and
// shortcut, and it follows later enabledChanged signals. setAutoDefault(false) keeps it from
// becoming the dialog's default button when focused.
QPushButton* buttonFor(QWidget* parent, const char* name, QAction* action)
{
    auto* b = new QPushButton(action->text(), parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setAutoDefault(false);
    b->setToolTip(QStringLiteral("%1 (%2)").arg(
        action->text(), action->shortcut().toString(QKeySequence::NativeText)));
    QObject::connect(b, &QPushButton::clicked, action, &QAction::trigger);
    QObject::connect(action, &QAction::enabledChanged, b, &QPushButton::setEnabled);
    return b;
}

} // namespace

TfrmReferences::TfrmReferences(TmdData* md, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("frmReferences"));
    setWindowTitle(QStringLiteral("Справочники"));
    setFont(RecordDialog::dialogFont());
    setModal(true);
    resize(460, 420);

    pcReferences = new QTabWidget(this);
    pcReferences->setObjectName(QStringLiteral("pcReferences"));
    // Each entry gives the member pointer to fill, the object names of page and grid, the tab
    // caption and the table to show.
    struct PageDef
    {
        QWidget** page;
        const char* name;
        const char* grid;
        const char* caption;
        const ReferenceTable& table;
    };
    const PageDef defs[] = {
        {&tsRefFaculties, "tsRefFaculties", "DBGridRefFaculties", "Факультеты",
         ReferenceTable::faculties()},
        {&tsRefCountries, "tsRefCountries", "DBGridRefCountries", "Страны",
         ReferenceTable::countries()},
        {&tsRefPaysFrom, "tsRefPaysFrom", "DBGridRefPaysFrom", "Источники оплаты",
         ReferenceTable::paysFrom()},
    };
    for (const PageDef& d : defs) {
        auto* page = new ReferencePage(d.table, md, QString::fromLatin1(d.grid), pcReferences);
        page->setObjectName(QString::fromLatin1(d.name));
        *d.page = page;
        m_pages << page;
        pcReferences->addTab(page, QString::fromUtf8(d.caption));
        connect(page, &ReferencePage::currentChanged, this, &TfrmReferences::updateActions);
        // The lambda reads ActRefEdit only when it runs, so creating that action further down is
        // in time. QAction::trigger does nothing on a disabled action, so activation respects the
        // edit rules.
        connect(page->grid(), &QTableView::activated, this, [this] { ActRefEdit->trigger(); });
    }
    // One flag from the first page governs the actions of every page.
    m_editable = m_pages.first()->list()->editable();

    ActRefAdd = command(this, "ActRefAdd", QStringLiteral("Добавить"), Qt::Key_Insert);
    ActRefEdit = command(this, "ActRefEdit", QStringLiteral("Изменить"), Qt::Key_F2);
    ActRefDel = command(this, "ActRefDel", QStringLiteral("Удалить"), Qt::Key_Delete);
    connect(ActRefAdd, &QAction::triggered, this, [this] {
        // currentPage may return null, in which case the action does nothing.
        if (ReferencePage* p = currentPage())
            p->add();
    });
    connect(ActRefEdit, &QAction::triggered, this, [this] {
        if (ReferencePage* p = currentPage())
            p->renameCurrent();
    });
    connect(ActRefDel, &QAction::triggered, this, [this] {
        if (ReferencePage* p = currentPage())
            p->removeCurrent();
    });

    lblRefReadOnly = new QLabel(ReferenceList::readOnlyText(), this);
    lblRefReadOnly->setObjectName(QStringLiteral("lblRefReadOnly"));
    lblRefReadOnly->setWordWrap(true);
    lblRefReadOnly->setVisible(!m_editable);

    btnRefAdd = buttonFor(this, "btnRefAdd", ActRefAdd);
    btnRefEdit = buttonFor(this, "btnRefEdit", ActRefEdit);
    btnRefDel = buttonFor(this, "btnRefDel", ActRefDel);
    btnRefClose = new QPushButton(QStringLiteral("Закрыть"), this);
    btnRefClose->setObjectName(QStringLiteral("btnRefClose"));
    btnRefClose->setAutoDefault(false);
    connect(btnRefClose, &QPushButton::clicked, this, &QDialog::accept);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnRefAdd);
    buttons->addWidget(btnRefEdit);
    buttons->addWidget(btnRefDel);
    buttons->addStretch(1);
    buttons->addWidget(btnRefClose);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblRefReadOnly);
    layout->addWidget(pcReferences, 1);
    layout->addLayout(buttons);

    connect(pcReferences, &QTabWidget::currentChanged, this, [this] {
        updateActions();
        if (ReferencePage* p = currentPage())
            p->grid()->setFocus();
    });
    // Pages are loaded only after their signals, the actions and the buttons exist, because a
    // currentChanged emitted while loading calls updateActions, which uses them all.
    for (ReferencePage* page : m_pages)
        page->load();
    updateActions();
    m_pages.first()->grid()->setFocus();
}

TfrmReferences::~TfrmReferences()
{
    // The pages and tabs go after this part of the object: nothing of them may reach it.
    pcReferences->disconnect(this);
    for (ReferencePage* page : m_pages) {
        page->disconnect(this);
        page->grid()->disconnect(this);
    }
}

// Returns true as soon as any page reports a change.
bool TfrmReferences::changed() const
{
    for (const ReferencePage* page : m_pages) {
        if (page->changed())
            return true;
    }
    return false;
}

ReferencePage* TfrmReferences::currentPage() const
{
    // Returns null when no tab is current or the current widget is not a ReferencePage.
    return qobject_cast<ReferencePage*>(pcReferences->currentWidget());
}

void TfrmReferences::updateActions()
{
    const ReferencePage* page = currentPage();
    // A currentId of 0 is treated as no row selected, which disables edit and delete.
    const bool row = page && page->currentId() != 0;
    ActRefAdd->setEnabled(m_editable);
    ActRefEdit->setEnabled(m_editable && row);
    ActRefDel->setEnabled(m_editable && row);
    // Buttons follow their actions' state from the start too.
    btnRefAdd->setEnabled(ActRefAdd->isEnabled());
    btnRefEdit->setEnabled(ActRefEdit->isEnabled());
    btnRefDel->setEnabled(ActRefDel->isEnabled());
}
