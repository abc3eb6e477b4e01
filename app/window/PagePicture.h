#pragma once

#include <QColor>
#include <QObject>
#include <QPixmap>
#include <QString>

class QLabel;

// One of the line-art pictures of the current conditions page. Its files hold black line art on a
// transparent background, at 32 x 32 and at twice that size (name@2x.png); the label shows it in
// its own text colour, so that it reads on the skin's background as the texts beside it do, and
// again whenever a change of skin changes that colour.
class TPagePicture : public QObject {
    Q_OBJECT

public:
    // `resource` names the files without ".png", such as ":/pictures/humedad". Belongs to `label`.
    TPagePicture(QLabel *label, const QString &resource);

    // The picture in `colour`, for a screen of `ratio` device pixels per pixel.
    static QPixmap Drawn(const QString &resource, const QColor &colour, qreal ratio);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void Show();

    QLabel *FLabel;
    QString FResource;
    QColor FShownColour;
    qreal FShownRatio = 0;
};
