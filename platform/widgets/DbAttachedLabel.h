#pragma once

#include <QLabel>
#include <QPointer>

// A caption that sits to the left of its editor, a fixed gap away and centred on the editor's
// height, and follows it when the editor moves, resizes, hides or changes parent. Where the
// parent's left edge leaves too little room, the caption starts at that edge and the gap
// shrinks.
class DbAttachedLabel : public QLabel
{
    Q_OBJECT
  public:
    DbAttachedLabel(QWidget* editor, const QString& text, int gap = 5);

    QWidget* editor() const { return m_editor; }
    int gap() const { return m_gap; }
    void setCaption(const QString& text);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    void place();
    void followVisibility();

    QPointer<QWidget> m_editor;
    int m_gap;
};
