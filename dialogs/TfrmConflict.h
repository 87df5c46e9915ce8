#pragma once

#include <QDialog>
#include <QList>
#include <QString>

class QLabel;
class QPushButton;
class QTableWidget;

// Asks what to do when a save met another computer's newer save of the same row: show the
// two versions side by side, save mine over theirs, or take theirs.
class TfrmConflict : public QDialog
{
    Q_OBJECT
  public:
    enum class Choice
    {
        KeepEditing,
        SaveMine,
        DiscardMine,
    };

    // One field of the row as it stood when the edit began, as saved elsewhere, as typed here.
    struct Change
    {
        QString caption;
        QString before;
        QString theirs;
        QString mine;
    };

    TfrmConflict(const QString& text, const QList<Change>& changes, QWidget* parent = nullptr);

    Choice choice() const { return m_choice; }
    // Shows the dialog; closing it without a choice keeps the edit open.
    static Choice ask(QWidget* parent, const QString& text, const QList<Change>& changes);

    // Test hooks: the next questions answer these choices in turn without showing.
    static void setNextChoice(Choice c);
    static void clearChoices();
    // The text of the last question asked, shown or answered from the queue.
    static QString lastText();

  private:
    void toggleChanges();
    void choose(Choice c);

    QLabel* lblConflictText;
    QTableWidget* tblConflictChanges;
    QPushButton* btnShowChanges;
    QPushButton* btnSaveMine;
    QPushButton* btnDiscardMine;
    Choice m_choice = Choice::KeepEditing;
};
