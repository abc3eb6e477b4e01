/*
 * Draws a small form in each style the manager lists, with its combo box list open, and puts an
 * error box beside it in one numbered PNG picture.
 */
#include "StyleManager.h"
#include <QApplication>
#include <QComboBox>
#include <QListView>
#include <QMessageBox>
#include <QPushButton>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QScreen>
#include <QTimer>
#include <QtTest>
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    TStyleManager m;
    const QStringList names = m.StyleNames();
    int i = 0;
    for (const QString &n : names) {
        m.SetStyle(n);
        QWidget w; w.setObjectName("Form1"); auto *l = new QVBoxLayout(&w);
        auto *c = new QComboBox; c->addItems(names); c->setCurrentText(n); l->addWidget(c);
        auto *b = new QPushButton("normal"); l->addWidget(b);
        auto *d = new QPushButton("disabled"); d->setEnabled(false); l->addWidget(d);
        auto *e = new QLineEdit("edit"); l->addWidget(e);
        auto *e2 = new QLineEdit("disabled edit"); e2->setEnabled(false); l->addWidget(e2);
        w.resize(300, 420); w.move(0, 0); w.show(); QTest::qWaitForWindowExposed(&w);
        c->showPopup(); QTest::qWait(100);
        // The open list is a window of its own, so the screen is grabbed instead of the form; the
        // move to 0, 0 and the size of 300 by 420 make both areas match.
        QPixmap shot = w.screen()->grabWindow(0, 0, 0, 300, 420);
        c->hidePopup();
        QMessageBox box(QMessageBox::Critical, "Error", "Style 'Nope' not found", QMessageBox::Close);
        box.show(); QTest::qWaitForWindowExposed(&box); QTest::qWait(50);
        QPixmap boxShot = box.grab();
        // A box of 400 by 150 gives a picture of 700 by 420.
        QPixmap all(300 + boxShot.width(), std::max(420, boxShot.height())); all.fill(Qt::gray);
        QPainter p(&all); p.drawPixmap(0, 0, shot); p.drawPixmap(300, 0, boxShot); p.end();
        all.save(QString("/tmp/skinwork/popup-%1.png").arg(i++));
    }
}
