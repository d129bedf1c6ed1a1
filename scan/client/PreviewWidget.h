#ifndef PREVIEWWIDGET_H
#define PREVIEWWIDGET_H

#include <QFrame>
#include <QImage>

class QLabel;

// One page thumbnail: the picture with the page number under it. A click
// selects it (red frame), a double click asks for the page viewer.
class PreviewWidget : public QFrame
{
    Q_OBJECT
public:
    explicit PreviewWidget(QWidget* parent = nullptr);

    void addPicLabel(QImage image, int index);
    void sendSignal();

    QLabel* pictureLabel = nullptr;
    QLabel* numberLabel = nullptr;
    int pageIndex = 0;
    int brightness = 0;
    int contract = 0;
    int jiupian = 0;
    bool selected = false;

signals:
    void iGotClicked(PreviewWidget* widget);
    void iGotDClicked(int index);

public slots:
    void someoneGotClicked(PreviewWidget* widget);
    void setImage(QImage image, int index);
    void setBrightness(int value);
    void setContract(int value);
    void setJiupian(int value);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void showPicture(const QImage& image);
};

#endif
