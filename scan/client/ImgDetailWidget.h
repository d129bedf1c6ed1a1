#ifndef IMGDETAILWIDGET_H
#define IMGDETAILWIDGET_H

#include <QDialog>
#include <QImage>

class ImageView;
class PreviewWidget;
class QGridLayout;
namespace Ui {
class ImgDetailWidget;
}

// Page viewer: the page large, the thumbnails of every page on the left,
// zoom and rotate buttons below. The owner fills the list and answers the
// selection and rotation requests with new pictures.
class ImgDetailWidget : public QDialog
{
    Q_OBJECT
public:
    explicit ImgDetailWidget(QWidget* parent = nullptr);
    ~ImgDetailWidget() override;

    QGridLayout* getListLayout();
    ImageView* getImageView();
    void setBigImg(QImage img);

    int currentIndex = 0;
    Ui::ImgDetailWidget* ui = nullptr;

signals:
    void previewWidgetChanged(PreviewWidget* widget);
    void roat90(int index);

public slots:
    void manageScrollstuff(PreviewWidget* widget);
    void changeBGImg(QImage img);
    void setRoatState(bool shown);

private slots:
    void on_scaleUp_clicked();
    void on_scalDown_clicked();
    void on_roat90_clicked();
};

#endif
