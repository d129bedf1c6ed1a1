#ifndef MYLABEL_H
#define MYLABEL_H

#include <QLabel>

// A label that reports presses and releases: the delete mark of a profile
// row, drawn by the application style sheet. Like a button, it reports a
// release only after a press on itself, with the pointer still over it.
class MyLabel : public QLabel
{
    Q_OBJECT
public:
    explicit MyLabel(QWidget* parent = nullptr);

signals:
    void pressed();
    void release();
    void clicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    // A popup closed under a held button never sends this label the release.
    void hideEvent(QHideEvent* event) override;

private:
    bool m_pressed = false;
};

#endif
