#pragma once

#include <QFrame>

// A plain rectangle filled with a colour value (see GridColor); reports mouse releases.
class ColorBox : public QFrame
{
    Q_OBJECT
  public:
    explicit ColorBox(QWidget* parent = nullptr);
    int colorValue() const { return m_value; }
    void setColorValue(int value);
    QColor color() const;

  signals:
    void mouseReleased(Qt::MouseButton button);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    int m_value = 0;
};
