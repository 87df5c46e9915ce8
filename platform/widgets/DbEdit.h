#pragma once

#include "platform/widgets/DbNumberRange.h"

#include <QLineEdit>
#include <QVariant>

class DataSource;
class Dataset;
class DbAttachedLabel;
class DbFieldLink;
class QToolButton;

// A one-line editor bound to a field of the current row of a data source. Typing writes the
// value at once (the dataset enters editing state by itself); the editor never posts, cancels
// or validates the row. Text input (a number for a numeric field); subclasses parse dates and
// numbers. Characters the database's code page lacks are refused where they are typed.
class DbEdit : public QLineEdit
{
    Q_OBJECT
  public:
    explicit DbEdit(QWidget* parent = nullptr);

    void setDataSource(DataSource* source);
    DataSource* dataSource() const;
    void setDataField(const QString& field);
    QString dataField() const;
    Dataset* dataset() const;

    // Caption shown to the left of the editor, 5 pixels away; created on first use.
    void setLabelText(const QString& text);
    DbAttachedLabel* label() const { return m_label; }

    // The text is not a value of the field (an impossible date, say): it is kept in the editor,
    // the field keeps the value it had before the typing began, and leaving the editor
    // (Tab, a click elsewhere, Enter) reports it.
    // The text the field's value is shown as never counts as invalid, even when the value lies
    // outside the range (a row another program wrote): left untouched, it is kept as it is.
    bool hasInvalidInput() const;
    // Reports input that is no value (as leaving the editor does).
    void reportInvalidInput();

    // The numbers a numeric field takes; by default DbNumberRange::forField.
    void setRange(const DbNumberRange& range);
    DbNumberRange range() const;

  signals:
    // A failed write or invalid input, after it has gone to DbErrorReport.
    void errorReported(const QString& message);

  protected:
    // Text for a field value.
    virtual QString textFor(const QVariant& value) const;
    // Value for the text; false when the text is not (yet) a value of the field.
    virtual bool parseText(const QString& text, QVariant* value) const;
    virtual QString invalidInputMessage(const QString& text) const;
    // Called after the editor showed a field value: text fields limit the input to their width.
    virtual void fieldShown();

    // A number typed with a comma or a point; false when it is none or out of range().
    bool parseNumber(const QString& text, QVariant* value) const;
    // The message for a number out of range(); empty for any other text.
    QString rangeMessage(const QString& text) const;

    // A small button inside the editor's right edge (picker, calculator).
    QToolButton* addEditButton(const QIcon& icon, int width);
    // Writes the value and shows it (for pickers).
    void setInputValue(const QVariant& value);
    DbFieldLink* link() const { return m_link; }

    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    void showField();
    void onTextEdited(const QString& text);
    void placeButton();

    DbFieldLink* m_link;
    DbAttachedLabel* m_label = nullptr;
    QToolButton* m_button = nullptr;
    DbNumberRange m_range;
    bool m_ownRange = false;
    // The field's value before the current typing began, and the text last seen.
    QVariant m_before;
    QString m_lastText;
};
