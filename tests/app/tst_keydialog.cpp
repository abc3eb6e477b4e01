// The real key dialog on an X server of the test's own, in every look, driven by key presses sent
// through the X server to its window, and read back from what the screen shows.
#include "app/dialogs/KeyDialog.h"
#include "app/looks/StyleManager.h"
#include "tests/support/Contrast.h"
#include "tests/support/FocusMark.h"
#include "tests/support/TestXSession.h"
#include "tests/support/UntilPainted.h"
#include "tests/support/WindowUnderTest.h"

#include <QCheckBox>
#include <QDir>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QStyleOptionButton>
#include <QtTest>

#include <memory>

// Xlib last: its macros (None, Bool, Status ...) would break the headers above.
#include "tests/support/XKeyPress.h"
#include <X11/Xlib.h>
#include <X11/keysym.h>

namespace {

const QString ConfigFile = QStringLiteral("/home/ana/.config/Brisora/brisora.ini");
const QString NotAKey = QStringLiteral("Una clave son 32 caracteres hexadecimales: cifras del 0 al 9 y letras de la "
                                       "\u00ABa\u00BB a la \u00ABf\u00BB.");
const QString LinkAddress = QStringLiteral("https://home.openweathermap.org/api_keys");

// The pictures of a case, when BRISORA_KEYDIALOG_PICTURES names a folder: one above the other.
void SavePictures(const QString &name, const QList<QImage> &pictures)
{
    const QString folder = qEnvironmentVariable("BRISORA_KEYDIALOG_PICTURES");
    if (folder.isEmpty() || pictures.isEmpty())
        return;
    int height = 0;
    for (const QImage &picture : pictures)
        height += picture.height() + 4;
    QImage all(pictures.first().width(), height, QImage::Format_RGB32);
    all.fill(Qt::white);
    QPainter painter(&all);
    int y = 0;
    for (const QImage &picture : pictures) {
        painter.drawImage(0, y, picture);
        y += picture.height() + 4;
    }
    painter.end();
    QDir().mkpath(folder);
    all.save(QStringLiteral("%1/%2.png").arg(folder, QString(name).toLower().replace(u' ', u'-').remove(u':')));
}

} // namespace

class TestKeyDialog : public QObject {
    Q_OBJECT

public:
    explicit TestKeyDialog(const QString &display) : FDisplay(XOpenDisplay(display.toLocal8Bit().constData())) {}
    ~TestKeyDialog() override
    {
        if (FDisplay)
            XCloseDisplay(FDisplay);
    }
    TestKeyDialog(const TestKeyDialog &) = delete;
    TestKeyDialog &operator=(const TestKeyDialog &) = delete;

private slots:
    void initTestCase();
    void cleanup();
    void focusStandsOutInEveryLook_data();
    void focusStandsOutInEveryLook();
    void checkBoxStandsOutInEveryLook_data();
    void checkBoxStandsOutInEveryLook();
    void refusalGoesWhenTheTextChanges_data();
    void refusalGoesWhenTheTextChanges();
    void tabGoesRoundTheControls();
    void dialogFitsTheScreen_data();
    void dialogFitsTheScreen();

private:
    // The dialog as the program opens it, in `look`, shown and given the keyboard.
    TKeyDialog &Open(const QString &look, const QString &fileProblem = QString());
    template <class T = QWidget>
    T *Part(const char *name) const
    {
        T *part = FDialog->findChild<T *>(QLatin1String(name));
        if (!part)
            qFatal("the key dialog has no %s", name);
        return part;
    }
    void Key(KeySym keysym, unsigned state = 0);
    void Type(const QString &text);
    QImage Grab(const QRect &area) const { return Settled(FDialog->screen(), FDialog->winId(), area); }

    Display *FDisplay;
    TStyleManager FStyles;
    std::unique_ptr<TKeyDialog> FDialog;
};

void TestKeyDialog::initTestCase()
{
    QVERIFY(FDisplay);
}

void TestKeyDialog::cleanup()
{
    FDialog.reset();
    FStyles.SetStyle(QStringLiteral("Windows"));
}

TKeyDialog &TestKeyDialog::Open(const QString &look, const QString &fileProblem)
{
    FStyles.SetStyle(look);
    TServiceKeyQuestion question;
    question.configFile = ConfigFile;
    question.fileProblem = fileProblem;
    question.keep = [](const QString &) { return QString(); };
    FDialog = std::make_unique<TKeyDialog>(question);
    TStyleManager::ApplyStyleSheet(FDialog.get());
    FDialog->show();
    FDialog->activateWindow();
    if (!QTest::qWaitForWindowActive(FDialog.get()))
        qWarning("the key dialog did not become the active window");
    UntilPainted();
    return *FDialog;
}

void TestKeyDialog::Key(KeySym keysym, unsigned state)
{
    if (!PressKey(FDisplay, Window(FDialog->winId()), keysym, state))
        qWarning("no key for keysym %lu", keysym);
}

void TestKeyDialog::Type(const QString &text)
{
    for (const QChar c : text)
        Key(c == u' ' ? XK_space : XStringToKeysym(QByteArray(1, char(c.toLatin1())).constData()));
}

void TestKeyDialog::focusStandsOutInEveryLook_data()
{
    QTest::addColumn<QString>("look");
    QTest::addColumn<QString>("control");
    for (const QString &look : FStyles.StyleNames())
        for (const char *control : {"edtClave", "chkMostrar", "btnGuardar", "btnCancelar"})
            QTest::addRow("%s: %s", qPrintable(look), control) << look << QString::fromLatin1(control);
}

// Tab brings the focus to each control of the dialog in turn: a
// line's worth of what focus changed stands 3:1 or more against the colours on both sides of it (a
// rim in the default button's own accent, on its face, is no mark).
void TestKeyDialog::focusStandsOutInEveryLook()
{
    QFETCH(QString, look);
    QFETCH(QString, control);
    Open(look);
    QWidget *target = Part(control.toLatin1().constData());
    // The control before it in the tab order; from the last one Tab goes round to the first.
    const QHash<QString, const char *> before{{QStringLiteral("edtClave"), "btnCancelar"},
                                              {QStringLiteral("chkMostrar"), "edtClave"},
                                              {QStringLiteral("btnGuardar"), "chkMostrar"},
                                              {QStringLiteral("btnCancelar"), "btnGuardar"}};
    QWidget *previous = Part(before.value(control));
    previous->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(previous->hasFocus());
    const QRect place(target->mapTo(FDialog.get(), QPoint(0, 0)), target->size());
    const QRect area = place.adjusted(-4, -4, 4, 4);
    const QImage unfocused = Grab(area);
    Key(XK_Tab);
    QTRY_VERIFY(target->hasFocus());
    const QImage focused = Grab(area);
    QCOMPARE(focused.size(), unfocused.size());
    SavePictures(QStringLiteral("focus %1 %2").arg(look, control), {unfocused, focused});

    const TFocusMark mark = MeasureFocusMark(unfocused, focused, place.size(), FDialog->devicePixelRatioF());
    qInfo("%s, %s: %lld pixels of the mark stand 3:1 or more against %s around it, %lld of them also against %s "
          "(needed: %lld); commonest %s, %.2f:1",
          qPrintable(look), qPrintable(control), qlonglong(mark.markPixels), qPrintable(QColor(mark.surroundings).name()),
          qlonglong(mark.bothSidesPixels), qPrintable(QColor(mark.otherSide).name()), qlonglong(mark.linePixels),
          qPrintable(QColor(mark.mark).name()), mark.contrast);
    QVERIFY2(mark.bothSidesPixels >= mark.linePixels,
             "too little of the focus mark stands 3:1 against what lies on both sides of it");
}

void TestKeyDialog::checkBoxStandsOutInEveryLook_data()
{
    QTest::addColumn<QString>("look");
    for (const QString &look : FStyles.StyleNames())
        QTest::newRow(qPrintable(look)) << look;
}

// The check box's box: its outline stands 3:1 or more against the dialog's ground around it, all
// the way round; the mark that checking it draws stands 3:1 or more against the box's inside.
void TestKeyDialog::checkBoxStandsOutInEveryLook()
{
    QFETCH(QString, look);
    Open(look);
    auto *box = Part<QCheckBox>("chkMostrar");
    // Away from the box, so that its focus mark is not in the picture.
    Part("edtClave")->setFocus();
    QStyleOptionButton option;
    option.initFrom(box);
    const QRect indicator = box->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, box);
    const QRect place(box->mapTo(FDialog.get(), indicator.topLeft()), indicator.size());
    const int margin = 3;
    const QImage unchecked = Grab(place.adjusted(-margin, -margin, margin, margin));
    box->setChecked(true);
    const QImage checked = Grab(place.adjusted(-margin, -margin, margin, margin));
    SavePictures(QStringLiteral("check box %1").arg(look), {unchecked, checked});

    const qreal scale = FDialog->devicePixelRatioF();
    const int edge = qRound(margin * scale);
    const QRect inside(edge, edge, unchecked.width() - 2 * edge, unchecked.height() - 2 * edge);
    // The ground: the commonest colour of the band around the box.
    QHash<QRgb, int> around;
    for (int y = 0; y < unchecked.height(); ++y)
        for (int x = 0; x < unchecked.width(); ++x)
            if (!inside.adjusted(-1, -1, 1, 1).contains(x, y))
                ++around[unchecked.pixel(x, y)];
    QVERIFY(!around.isEmpty());
    const QRgb ground = std::max_element(around.keyValueBegin(), around.keyValueEnd(),
                                         [](const auto &a, const auto &b) { return a.second < b.second; })
                            ->first;
    // The outline: in each row and column across the box, the first and the last pixel inside its
    // place that stands 3:1 against the ground; every row and column has both.
    int rowsWithoutEdge = 0, columnsWithoutEdge = 0;
    double weakest = 21;
    const auto standsOut = [&](int x, int y) { return Contrast(unchecked.pixel(x, y), ground) >= 3; };
    for (int y = inside.top() + qRound(2 * scale); y <= inside.bottom() - qRound(2 * scale); ++y) {
        int first = -1;
        for (int x = inside.left() - 1; x <= inside.right() + 1 && first < 0; ++x)
            if (standsOut(x, y))
                first = x;
        if (first < 0 || first > inside.left() + qRound(2 * scale))
            ++rowsWithoutEdge;
    }
    for (int x = inside.left() + qRound(2 * scale); x <= inside.right() - qRound(2 * scale); ++x) {
        int first = -1;
        for (int y = inside.top() - 1; y <= inside.bottom() + 1 && first < 0; ++y)
            if (standsOut(x, y))
                first = y;
        if (first < 0 || first > inside.top() + qRound(2 * scale))
            ++columnsWithoutEdge;
        else
            weakest = std::min(weakest, Contrast(unchecked.pixel(x, first), ground));
    }
    // The mark, against the box's inside.
    const TFocusMark mark = MeasureFocusMark(unchecked, checked, QSize(indicator.width(), 0), scale);
    qInfo("%s: ground %s, outline at least %.2f:1 (%d rows, %d columns without it); mark %s on %s, %.2f:1, %lld "
          "pixels (needed %lld)",
          qPrintable(look), qPrintable(QColor(ground).name()), weakest, rowsWithoutEdge, columnsWithoutEdge,
          qPrintable(QColor(mark.mark).name()), qPrintable(QColor(mark.surroundings).name()), mark.contrast,
          qlonglong(mark.markPixels), qlonglong(mark.linePixels));
    QCOMPARE(rowsWithoutEdge, 0);
    QCOMPARE(columnsWithoutEdge, 0);
    QVERIFY2(mark.markPixels >= mark.linePixels, "too little of the check mark stands 3:1 against the box");
}

void TestKeyDialog::refusalGoesWhenTheTextChanges_data()
{
    QTest::addColumn<QString>("look");
    QTest::addColumn<QString>("edit"); // after the refusal: "type", "delete", "clear", "move"
    QTest::addColumn<QString>("fileProblem");
    QTest::addColumn<QString>("after"); // the line under the field then; empty: none
    const QString fileProblem = QStringLiteral("No se puede guardar la clave: %1 es una carpeta, no un archivo.").arg(ConfigFile);
    QTest::newRow("a letter typed") << "Windows10 Blue"
                                    << "type" << QString() << QString();
    QTest::newRow("a letter deleted") << "Windows10 Blue"
                                      << "delete" << QString() << QString();
    QTest::newRow("the field emptied, platform look") << "Windows"
                                                      << "clear" << QString() << QString();
    QTest::newRow("the cursor moved only") << "Windows10 Blue"
                                           << "move" << QString() << NotAKey;
    QTest::newRow("a letter typed, the file known to be unusable")
        << "Windows10 Dark"
        << "type" << fileProblem << fileProblem;
}

// Guardar refuses a text that is no key and says why under the field; the message goes as soon as
// the text changes, and the dialog gives back the room it took. Moving the cursor changes nothing;
// what was known of the file from the start comes back in place of the refusal.
void TestKeyDialog::refusalGoesWhenTheTextChanges()
{
    QFETCH(QString, look);
    QFETCH(QString, edit);
    QFETCH(QString, fileProblem);
    QFETCH(QString, after);
    Open(look, fileProblem);
    auto *field = Part<QLineEdit>("edtClave");
    auto *problem = Part<QLabel>("lblAviso");
    QCOMPARE(problem->isVisible(), !fileProblem.isEmpty());
    const int height = FDialog->height();
    Type(QStringLiteral("mi clave"));
    QTRY_COMPARE(field->text(), QStringLiteral("mi clave"));
    Key(XK_Return);
    QTRY_COMPARE(problem->text(), NotAKey);
    QVERIFY(problem->isVisible());
    QCOMPARE(field->accessibleDescription(), NotAKey);

    if (edit == u"type") {
        Type(QStringLiteral("x"));
        QTRY_COMPARE(field->text(), QStringLiteral("mi clavex"));
    } else if (edit == u"delete") {
        Key(XK_BackSpace);
        QTRY_COMPARE(field->text(), QStringLiteral("mi clav"));
    } else if (edit == u"clear") {
        Key(XK_a, ControlMask);
        Key(XK_Delete);
        QTRY_COMPARE(field->text(), QString());
    } else {
        Key(XK_Home);
        QTRY_COMPARE(field->cursorPosition(), 0);
    }
    UntilPainted();
    QCOMPARE(problem->isVisible(), !after.isEmpty());
    if (!after.isEmpty())
        QCOMPARE(problem->text(), after);
    QCOMPARE(field->accessibleDescription(), after);
    if (after.isEmpty())
        QCOMPARE(FDialog->height(), height);
    QVERIFY(FDialog->isVisible());
}

// Tab goes round the four controls and Shift+Tab back; the explanation is no stop of it: it
// gives the address to type, as plain text that can be selected with the mouse and copied.
void TestKeyDialog::tabGoesRoundTheControls()
{
    Open(QStringLiteral("Windows10 Blue"));
    const QStringList order{QStringLiteral("edtClave"), QStringLiteral("chkMostrar"), QStringLiteral("btnGuardar"),
                            QStringLiteral("btnCancelar")};
    QTRY_COMPARE(QApplication::focusWidget()->objectName(), order.first());
    for (qsizetype step = 1; step <= order.size(); ++step) {
        Key(XK_Tab);
        QTRY_COMPARE(QApplication::focusWidget()->objectName(), order.at(step % order.size()));
    }
    for (qsizetype step = order.size() - 1; step >= 0; --step) {
        Key(XK_Tab, ShiftMask);
        QTRY_COMPARE(QApplication::focusWidget()->objectName(), order.at(step));
    }
    auto *text = Part<QLabel>("lblExplicacion");
    QVERIFY(text->text().contains(LinkAddress));
    QCOMPARE(text->textFormat(), Qt::PlainText);
    QVERIFY(!(text->focusPolicy() & Qt::TabFocus));
    QVERIFY(text->textInteractionFlags() & Qt::TextSelectableByMouse);
}

void TestKeyDialog::dialogFitsTheScreen_data()
{
    QTest::addColumn<QString>("look");
    QTest::addColumn<QString>("fileProblem");
    QTest::newRow("start skin") << "Windows10 Blue" << QString();
    QTest::newRow("start skin, a message at once")
        << "Windows10 Blue"
        << QStringLiteral("No se puede guardar la clave: %1 no es un archivo de ajustes que Brisora entienda (la "
                          "l\u00EDnea 2 no es un ajuste \u00ABnombre=valor\u00BB, una secci\u00F3n ni un comentario); "
                          "corr\u00EDjalo a mano o qu\u00EDtelo.")
               .arg(ConfigFile);
    QTest::newRow("platform look") << "Windows" << QString();
}

// The dialog takes its size from its texts and the screen: within the screen's free area, every
// part whole and every text wrapped to the width it has, whatever the scale and the font size.
void TestKeyDialog::dialogFitsTheScreen()
{
    QFETCH(QString, look);
    QFETCH(QString, fileProblem);
    Open(look, fileProblem);
    const QRect free = FDialog->screen()->availableGeometry();
    SavePictures(QStringLiteral("size %1 %2x%3").arg(QString::fromLatin1(QTest::currentDataTag())).arg(free.width()).arg(free.height()),
                 {Settled(FDialog->screen(), 0, FDialog->screen()->geometry())});
    qInfo("%s: the dialog is %dx%d on a free area of %dx%d", QTest::currentDataTag(), FDialog->width(), FDialog->height(),
          free.width(), free.height());
    QVERIFY(FDialog->width() <= free.width());
    QVERIFY(FDialog->height() <= free.height());
    for (QWidget *part : FDialog->findChildren<QWidget *>()) {
        if (!part->isVisible())
            continue;
        const QRect inDialog(part->mapTo(FDialog.get(), QPoint(0, 0)), part->size());
        QVERIFY2(FDialog->rect().contains(inDialog), qPrintable(part->objectName() + QStringLiteral(" is cut")));
        if (auto *label = qobject_cast<QLabel *>(part)) {
            QVERIFY2(label->height() >= label->heightForWidth(label->width()) || !label->wordWrap(),
                     qPrintable(label->objectName() + QStringLiteral(" is cut at its foot")));
            QVERIFY2(label->minimumSizeHint().width() <= label->width(),
                     qPrintable(label->objectName() + QStringLiteral(" is cut at its end")));
        }
    }
}

int main(int argc, char *argv[])
{
    const TTestXSession session("tst_keydialog", QStringLiteral("1280x1024x24"), TTestXSession::TManager::Without);
    if (!session.Runs())
        return 1;
    TWindowApplication application(argv[0]);
    TestKeyDialog test(session.DisplayName());
    return QTest::qExec(&test, argc, argv);
}

#include "tst_keydialog.moc"
