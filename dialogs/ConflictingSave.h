#pragma once

#include "dialogs/TfrmConflict.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>

class Dataset;
class DbError;
class QWidget;
struct TransactionOwner;

// Saves the row a dataset is editing; when another computer holds or has saved the same row,
// tells the user who and when and lets them retry, save theirs over, or take the other
// version. No answer leaves the dataset stuck: it is either saved, back to browsing with the
// other version, or still editing with everything typed.
class ConflictingSave
{
  public:
    enum class Outcome
    {
        Saved,
        StillEditing,
        TookTheirs,
    };

    ConflictingSave(Dataset* ds, QWidget* parent);

    // The editors under root bound to the dataset name its fields and show list keys by name.
    void addEditorsOf(const QWidget* root);
    // Failures other than a conflict reach the caller as they are.
    Outcome post();

    // A save that met another transaction's version of the row.
    static bool isConflict(const DbError& error);

  private:
    struct FieldView
    {
        QString caption;
        // For a key chosen from a list: the list's name for each key.
        QHash<QString, QString> names;
    };

    // Whether the row as committed now holds what it held when the edit began.
    bool sameAsWhenEditingBegan();
    bool askToRetry(const TransactionOwner& owner);
    TfrmConflict::Choice askAboutNewerVersion();
    QList<TfrmConflict::Change> changes();
    QString shown(const QString& field, const QVariant& value) const;

    Dataset* m_ds;
    QPointer<QWidget> m_parent;
    QHash<QString, FieldView> m_fields;
    QStringList m_order;
};
