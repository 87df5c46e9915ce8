/*
 * Asks what to do when a record the user edited has meanwhile been saved from another computer:
 * save the user's changes or drop them. The window shows the message, a hidden table of changed
 * fields with their earlier, other-side and own values, and three buttons. Only the two choice
 * buttons close it. ask is the entry point: it records the message and, when answers were queued
 * through setNextChoice, returns the first of them without showing anything, which lets tests
 * script the answers.
 */
#include "dialogs/TfrmConflict.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

const QString kShow = QStringLiteral("Показать изменения");
const QString kHide = QStringLiteral("Скрыть изменения");

// These are the answers waiting for ask, oldest first, shared by the whole process until
// clearChoices.
QList<TfrmConflict::Choice>& queuedChoices()
{
    static QList<TfrmConflict::Choice> q;
    return q;
}

// This holds the text of the latest ask call, kept whether or not the window appeared.
QString& lastAsked()
{
    static QString text;
    return text;
}

} // namespace

TfrmConflict::TfrmConflict(const QString& text, const QList<Change>& changes, QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("frmConflict"));
    setWindowTitle(QStringLiteral("Запись изменена на другом компьютере"));
    setModal(true);

    auto* icon = new QLabel(this);
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(32, 32));
    icon->setAlignment(Qt::AlignTop);
    lblConflictText = new QLabel(text, this);
    lblConflictText->setObjectName(QStringLiteral("lblConflictText"));
    lblConflictText->setWordWrap(true);
    lblConflictText->setMinimumWidth(420);

    // The table has one row per change, in the given order, with four columns: field, before,
    // theirs and mine.
    tblConflictChanges = new QTableWidget(int(changes.size()), 4, this);
    tblConflictChanges->setObjectName(QStringLiteral("tblConflictChanges"));
    tblConflictChanges->setHorizontalHeaderLabels({QStringLiteral("Поле"), QStringLiteral("Было"),
                                                   QStringLiteral("Сохранено там"),
                                                   QStringLiteral("Введено вами")});
    tblConflictChanges->verticalHeader()->hide();
    tblConflictChanges->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tblConflictChanges->setSelectionMode(QAbstractItemView::NoSelection);
    tblConflictChanges->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    tblConflictChanges->horizontalHeader()->setStretchLastSection(true);
    for (int r = 0; r < changes.size(); ++r) {
        const Change& c = changes[r];
        const QStringList cells{c.caption, c.before, c.theirs, c.mine};
        for (int col = 0; col < cells.size(); ++col) {
            // With before "5", theirs "7" and mine "9", the three value cells are bold. If theirs
            // and mine are both "7", the cells stay plain, since either choice keeps 7. The
            // caption cell is never bold.
            auto* item = new QTableWidgetItem(cells[col]);
            // Both sides changed the field differently: this is where a choice loses something.
            if (col > 0 && c.theirs != c.before && c.mine != c.before && c.theirs != c.mine) {
                QFont f = item->font();
                f.setBold(true);
                item->setFont(f);
            }
            tblConflictChanges->setItem(r, col, item);
        }
    }
    tblConflictChanges->setMinimumHeight(140);
    // The table starts hidden; the first button shows it.
    tblConflictChanges->hide();

    btnShowChanges = new QPushButton(kShow, this);
    btnShowChanges->setObjectName(QStringLiteral("btnShowChanges"));
    btnSaveMine = new QPushButton(QStringLiteral("Сохранить мои"), this);
    btnSaveMine->setObjectName(QStringLiteral("btnSaveMine"));
    btnSaveMine->setToolTip(
        QStringLiteral("Прочитать запись заново и записать поверх неё только то, что изменили вы"));
    btnDiscardMine = new QPushButton(QStringLiteral("Отменить мои"), this);
    btnDiscardMine->setObjectName(QStringLiteral("btnDiscardMine"));
    btnDiscardMine->setToolTip(
        QStringLiteral("Отказаться от своих изменений и показать запись, как её сохранили там"));
    // Enter only shows the changes: neither side's work goes without a deliberate choice.
    btnShowChanges->setDefault(true);
    connect(btnShowChanges, &QPushButton::clicked, this, &TfrmConflict::toggleChanges);
    connect(btnSaveMine, &QPushButton::clicked, this, [this] { choose(Choice::SaveMine); });
    connect(btnDiscardMine, &QPushButton::clicked, this, [this] { choose(Choice::DiscardMine); });

    auto* top = new QHBoxLayout;
    top->addWidget(icon);
    top->addWidget(lblConflictText, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnShowChanges);
    buttons->addStretch();
    buttons->addWidget(btnSaveMine);
    buttons->addWidget(btnDiscardMine);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(tblConflictChanges, 1);
    layout->addLayout(buttons);
}

void TfrmConflict::toggleChanges()
{
    // Each click flips the table's visibility, and adjustSize fits the window to the new contents.
    const bool show = !tblConflictChanges->isVisible();
    tblConflictChanges->setVisible(show);
    btnShowChanges->setText(show ? kHide : kShow);
    adjustSize();
}

void TfrmConflict::choose(Choice c)
{
    // The choice is stored before accept closes the window, so choice() returns it after exec.
    m_choice = c;
    accept();
}

TfrmConflict::Choice TfrmConflict::ask(QWidget* parent, const QString& text,
                                       const QList<Change>& changes)
{
    // The text is recorded before the queue is checked, so lastText also reflects calls answered
    // from the queue.
    lastAsked() = text;
    // A queued answer skips the window entirely.
    if (!queuedChoices().isEmpty())
        return queuedChoices().takeFirst();
    TfrmConflict dialog(text, changes, parent);
    dialog.exec();
    return dialog.choice();
}

void TfrmConflict::setNextChoice(Choice c)
{
    queuedChoices() << c;
}

void TfrmConflict::clearChoices()
{
    queuedChoices().clear();
}

QString TfrmConflict::lastText()
{
    return lastAsked();
}
