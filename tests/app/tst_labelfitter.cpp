#include "app/window/LabelFitter.h"

#include <QLabel>
#include <QPixmap>
#include <QtTest>

#include <memory>

// TLabelFitter must give every label the size QLabel::adjustSize gives it, also when a label of
// another font, frame, margin or style has just been fitted to the same text.
class TestLabelFitter : public QObject {
    Q_OBJECT

public:
    enum TSetUp {
        Plain,
        Margin,
        IndentAndFrame,
        BoxFrame,
        LargeBoldFont,
        OtherFamily,
        MinimumWidth,
        MaximumWidth,
        ContentsMargins,
        RichText,
        WordWrap,
        StyleSheetPadding,
    };
    Q_ENUM(TSetUp)

private slots:
    void sizeAsAdjustSize_data();
    void sizeAsAdjustSize();
    void textChangesRefit();
    void pictureLabelsAreMeasured();
    void longTextsAreNotKept_data();
    void longTextsAreNotKept();

private:
    // A label in a parent of its own, so that a parent's style sheet can reach it.
    struct TPlacedLabel {
        std::unique_ptr<QWidget> parent = std::make_unique<QWidget>();
        QLabel *label = new QLabel(parent.get());
    };
    static void SetUp(TPlacedLabel &placed, TSetUp setUp);
};

void TestLabelFitter::SetUp(TPlacedLabel &placed, TSetUp setUp)
{
    QLabel *label = placed.label;
    QFont font = label->font();
    switch (setUp) {
    case Plain:
        break;
    case Margin:
        label->setMargin(7);
        break;
    case IndentAndFrame:
        label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        label->setLineWidth(2);
        label->setIndent(-1); // the default: half an "x" when the label has a frame
        break;
    case BoxFrame:
        label->setFrameStyle(QFrame::Box | QFrame::Plain);
        label->setLineWidth(3);
        break;
    case LargeBoldFont:
        font.setPixelSize(32);
        font.setBold(true);
        label->setFont(font);
        break;
    case OtherFamily:
        font.setFamily(QStringLiteral("DejaVu Sans Mono"));
        label->setFont(font);
        break;
    case MinimumWidth:
        label->setMinimumWidth(200);
        break;
    case MaximumWidth:
        label->setMaximumWidth(20);
        break;
    case ContentsMargins:
        label->setContentsMargins(2, 3, 4, 5);
        break;
    case RichText:
        label->setTextFormat(Qt::RichText);
        break;
    case WordWrap:
        label->setWordWrap(true);
        break;
    case StyleSheetPadding:
        placed.parent->setStyleSheet(QStringLiteral("QLabel { padding: 6px 9px; font-size: 20px; }"));
        break;
    }
}

void TestLabelFitter::sizeAsAdjustSize_data()
{
    QTest::addColumn<TSetUp>("setUp");
    QTest::addColumn<QString>("text");

    const QString temperature = QStringLiteral("19 \u00ba");
    const QString sentence = QStringLiteral("nubes dispersas sobre la sierra y lluvia ligera por la tarde");
    QTest::newRow("same set-up: the remembered size") << Plain << temperature;
    QTest::newRow("margin") << Margin << temperature;
    QTest::newRow("frame with default indent") << IndentAndFrame << temperature;
    QTest::newRow("box frame") << BoxFrame << temperature;
    QTest::newRow("large bold font") << LargeBoldFont << temperature;
    QTest::newRow("other family") << OtherFamily << temperature;
    QTest::newRow("minimum width") << MinimumWidth << temperature;
    QTest::newRow("maximum width") << MaximumWidth << sentence;
    QTest::newRow("contents margins") << ContentsMargins << temperature;
    QTest::newRow("rich text") << RichText << QStringLiteral("<b>19</b> \u00ba");
    QTest::newRow("word wrap") << WordWrap << sentence;
    QTest::newRow("two lines") << Plain << QStringLiteral("lun 7\n21:00");
    QTest::newRow("style sheet padding and font") << StyleSheetPadding << temperature;
}

void TestLabelFitter::sizeAsAdjustSize()
{
    QFETCH(TSetUp, setUp);
    QFETCH(QString, text);

    TLabelFitter fitter;
    // A plain label fitted first leaves its size for the text behind.
    TPlacedLabel first;
    first.label->setText(text);
    fitter.Fit(first.label);

    TPlacedLabel fitted, reference;
    SetUp(fitted, setUp);
    SetUp(reference, setUp);
    fitted.label->setText(text);
    reference.label->setText(text);
    fitter.Fit(fitted.label);
    reference.label->adjustSize();

    QCOMPARE(fitted.label->size(), reference.label->size());
    QVERIFY(!fitted.label->size().isEmpty());
    if (setUp == Plain)
        QCOMPARE(fitted.label->size(), first.label->size());
}

void TestLabelFitter::textChangesRefit()
{
    TLabelFitter fitter;
    TPlacedLabel placed, reference;
    for (const QString &text : {QStringLiteral("00:00"), QStringLiteral("mi\u00e9 23"), QStringLiteral("00:00"),
                                QString(), QStringLiteral("cielo claro")}) {
        placed.label->setText(text);
        fitter.Fit(placed.label);
        reference.label->setText(text);
        reference.label->adjustSize();
        QCOMPARE(placed.label->size(), reference.label->size());
    }
}

void TestLabelFitter::pictureLabelsAreMeasured()
{
    TLabelFitter fitter;
    TPlacedLabel placed;
    QPixmap picture(50, 40);
    picture.fill(Qt::red);
    placed.label->setPixmap(picture);
    fitter.Fit(placed.label);
    QCOMPARE(placed.label->size(), QSize(50, 40));

    QPixmap smaller(10, 12);
    smaller.fill(Qt::blue);
    placed.label->setPixmap(smaller);
    fitter.Fit(placed.label);
    QCOMPARE(placed.label->size(), QSize(10, 12));

    // A picture's size is no text's: a label without text fitted next gets the size of its own.
    TPlacedLabel empty, reference;
    fitter.Fit(empty.label);
    reference.label->adjustSize();
    QCOMPARE(empty.label->size(), reference.label->size());
    QVERIFY(empty.label->size() != QSize(10, 12));
}

void TestLabelFitter::longTextsAreNotKept_data()
{
    QTest::addColumn<int>("length");
    QTest::addColumn<bool>("kept");
    QTest::newRow("a description") << 24 << true;
    QTest::newRow("256 characters") << 256 << true;
    QTest::newRow("257 characters") << 257 << false;
    QTest::newRow("a million characters") << (1 << 20) << false;
}

// Once a label shows another text, nothing but the caller holds a long text the label showed
// before: its memory goes when the caller lets go. A short one stays, shared, to be reused.
void TestLabelFitter::longTextsAreNotKept()
{
    QFETCH(int, length);
    QFETCH(bool, kept);
    TLabelFitter fitter;
    TPlacedLabel placed, reference;
    const QString text(length, u'n');
    placed.label->setText(text);
    fitter.Fit(placed.label);
    reference.label->setText(text);
    reference.label->adjustSize();
    const QSize size = reference.label->size();
    reference.label->clear();
    QCOMPARE(placed.label->size(), size);

    placed.label->setText(QStringLiteral("cielo claro"));
    fitter.Fit(placed.label);
    QCOMPARE(!text.isDetached(), kept);

    // Measured again, not taken from memory: still the size the text needs.
    placed.label->setText(text);
    fitter.Fit(placed.label);
    QCOMPARE(placed.label->size(), size);
}

QTEST_MAIN(TestLabelFitter)
#include "tst_labelfitter.moc"
