#pragma once

#include <QDialog>

class TmdData;
class ReferencePage;
class QAction;
class QLabel;
class QPushButton;
class QTabWidget;

// "Справочники": the faculties, countries and payment sources on three pages, each a grid of
// its rows by name, with add (Insert), rename (F2) and delete (Delete). Every change is
// committed at once. On a database too old for the lists to be edited the pages only show
// them, with a note saying why.
class TfrmReferences : public QDialog
{
    Q_OBJECT
  public:
    explicit TfrmReferences(TmdData* md, QWidget* parent = nullptr);
    ~TfrmReferences() override;

    // Whether a list changed while the dialog was open (here or, as a conflict showed, on
    // another computer): the windows' lists are then to be read again.
    bool changed() const;

    QTabWidget* pcReferences;
    QWidget* tsRefFaculties;
    QWidget* tsRefCountries;
    QWidget* tsRefPaysFrom;
    QAction* ActRefAdd;
    QAction* ActRefEdit;
    QAction* ActRefDel;
    QPushButton* btnRefAdd;
    QPushButton* btnRefEdit;
    QPushButton* btnRefDel;
    QPushButton* btnRefClose;
    QLabel* lblRefReadOnly;

  private:
    ReferencePage* currentPage() const;
    void updateActions();

    QList<ReferencePage*> m_pages;
    bool m_editable = false;
};
