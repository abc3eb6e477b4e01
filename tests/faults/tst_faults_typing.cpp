// Whatever the user types or pastes into the boxes that go into a request, the server receives
// exactly one well-formed request line with the client's own headers, and the box keeps the text.

#include "app/window/UMain.h"
#include "tests/faults/FaultHarness.h"

#include <QLineEdit>
#include <QtTest>
#include <memory>

using namespace Faults;

namespace {

const QByteArray Key = FakeKey.toLatin1();

// `wire` goes in as given, so callers pass it already percent-encoded; the result stops before CR
// LF, as typedText() compares it with the head cut there.
QByteArray CitySearch(const QByteArray &wire)
{
    return "GET /data/2.5/find?&q=" + wire + "&type=like&APPID=" + Key + " HTTP/1.1";
}

QByteArray CurrentByCity(const QByteArray &wire)
{
    return "GET /data/2.5/weather?q=" + wire + "&units=metric&lang=es&APPID=" + Key + " HTTP/1.1";
}

QByteArray CurrentByCoordinates(const QByteArray &latitude)
{
    // The longitude is fixed because the rows type only into the latitude box.
    return "GET /data/2.5/weather?lat=" + latitude + "&lon=2.10028&units=metric&lang=es&APPID=" + Key + " HTTP/1.1";
}

// Names of the header lines of a raw request head, in order; a line that is no header counts as
// "<broken: ...>".
QStringList HeaderNames(const QByteArray &head)
{
    QStringList names;
    // Splitting at LF alone leaves the CR on each well-formed line, so a bare LF shows up as a
    // line without one.
    const QList<QByteArray> lines = head.split('\n');
    // Starts at 1 because piece 0 is the request line, which typedText() compares by itself.
    for (qsizetype i = 1; i < lines.size(); ++i) {
        QByteArray line = lines[i];
        if (!line.endsWith('\r')) {
            // The piece after the final LF is empty and is no error.
            if (!line.isEmpty())
                names.append(QStringLiteral("<broken: %1>").arg(QString::fromLatin1(line)));
            continue;
        }
        line.chop(1);
        if (line.isEmpty())
            continue;
        const qsizetype colon = line.indexOf(':');
        // Catches a missing colon (-1), an empty name (0) and a blank inside the name. A smuggled
        // "X-Inyectada: 1" is well formed, so it comes back as a name and fails the comparison of
        // the list instead.
        if (colon <= 0 || line.left(colon).contains(' '))
            names.append(QStringLiteral("<broken: %1>").arg(QString::fromLatin1(line)));
        else
            names.append(QString::fromLatin1(line.left(colon)));
    }
    return names;
}

bool IsPrintableAscii(const QByteArray &bytes)
{
    // Accepts 0x21 to 0x7E, so a blank fails too. Bytes from 0x80 fail either way: negative where
    // char is signed, too large where it is not.
    return std::all_of(bytes.begin(), bytes.end(), [](char c) { return c > 0x20 && c < 0x7F; });
}

} // namespace

// Each row types one text into one box, starts that box's command, and checks the raw request at
// the server before the window's state.
class TestFaultsTyping : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void typedText_data();
    void typedText();

private:
    std::unique_ptr<TFaultWindow> FWindow;
};

void TestFaultsTyping::init()
{
    FWindow = std::make_unique<TFaultWindow>();
}

void TestFaultsTyping::cleanup()
{
    // Destroys the window before init() builds the next; make_unique alone would construct the new
    // one while the old still lived.
    FWindow.reset();
}

void TestFaultsTyping::typedText_data()
{
    QTest::addColumn<QByteArray>("box"); // edit box
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("requestLine");

    QTest::newRow("CR LF and a header after them")
        << QByteArray("edtCiudad") << QStringLiteral("Valencia\r\nX-Inyectada: 1")
        << CitySearch("Valencia%0D%0AX-Inyectada:%201");
    // Left raw, the first blank would end the target and the CR LF the request line. Colon and
    // slash are expected unescaped.
    QTest::newRow("a whole second request")
        << QByteArray("edtCiudad") << QStringLiteral("x HTTP/1.1\r\nHost: otro\r\n\r\nGET /admin")
        << CitySearch("x%20HTTP/1.1%0D%0AHost:%20otro%0D%0A%0D%0AGET%20/admin");
    QTest::newRow("line feed alone") << QByteArray("edtCiudad") << QStringLiteral("Valencia\nES")
                                     << CitySearch("Valencia%0AES");
    QTest::newRow("carriage return alone") << QByteArray("edtCiudad") << QStringLiteral("Valencia\rES")
                                           << CitySearch("Valencia%0DES");
    // The "ncia" after %00 shows that the text is not cut at the NUL.
    QTest::newRow("NUL") << QByteArray("edtCiudad") << QStringLiteral("Vale") + QChar(0) + QStringLiteral("ncia")
                         << CitySearch("Vale%00ncia");
    // The literal is split because a \x escape takes every hex digit after it: "\x01" followed by
    // "e" would read as \x01e.
    QTest::newRow("tab, escape, DEL and U+0001")
        << QByteArray("edtCiudad") << QStringLiteral("Va\tl\x01"
                                                     "e\x1b"
                                                     "n\x7f"
                                                     "cia")
        << CitySearch("Va%09l%01e%1Bn%7Fcia");
    QTest::newRow("C1 control U+0085 and line separator U+2028")
        << QByteArray("edtCiudad") << QStringLiteral("Va\u0085l\u2028") << CitySearch("Va%C2%85l%E2%80%A8");
    QTest::newRow("10000 letters") << QByteArray("edtCiudad") << QString(10000, u'a') << CitySearch(QByteArray(10000, 'a'));
    // Blanks are neither trimmed nor merged: 10000 of them become 30000 characters on the wire.
    QTest::newRow("10000 blanks") << QByteArray("edtCiudad") << QString(10000, u' ')
                                  << CitySearch(QByteArray("%20").repeated(10000));
    QTest::newRow("10000 letters outside ASCII") << QByteArray("edtCiudad") << QString(10000, u'\u00F1')
                                                 << CitySearch(QByteArray("%C3%B1").repeated(10000));
    // A surrogate pair must be encoded as one character: U+1F326 gives the four bytes F0 9F 8C A6,
    // not three for each half.
    QTest::newRow("outside the Basic Multilingual Plane")
        << QByteArray("edtCiudad") << QStringLiteral("\U0001F326 R\u00EDo \U00010348")
        << CitySearch("%F0%9F%8C%A6%20R%C3%ADo%20%F0%90%8D%88");
    // Half a pair has no UTF-8 form, so U+FFFD (EF BF BD) takes its place and the "x" after it
    // survives.
    QTest::newRow("lone surrogate") << QByteArray("edtCiudad") << QString(QChar(0xD83D)) + QStringLiteral("x")
                                    << CitySearch("%EF%BF%BDx");
    QTest::newRow("CR LF in the current weather city box")
        << QByteArray("edtTiempoCiudad") << QStringLiteral("Hospitalet\r\nX-Inyectada: 1")
        << CurrentByCity("Hospitalet%0D%0AX-Inyectada:%201");
    // The latitude is sent as text: the blank before the CR stays, as %20.
    QTest::newRow("CR LF and blanks in the latitude box")
        << QByteArray("edtLat") << QStringLiteral("41.3 \r\nX-Inyectada: 1") << CurrentByCoordinates("41.3%20%0D%0AX-Inyectada:%201");
    QTest::newRow("astral character in the latitude box")
        << QByteArray("edtLat") << QStringLiteral("41\U0001F600") << CurrentByCoordinates("41%F0%9F%98%80");
}

void TestFaultsTyping::typedText()
{
    QFETCH(QByteArray, box);
    QFETCH(QString, text);
    QFETCH(QByteArray, requestLine);
    TFaultWindow &window = *FWindow;
    auto *edit = window.Widget<QLineEdit>(box.constData());
    edit->setText(text);
    // Checked before sending, so that a difference found after the command is the command's doing.
    QCOMPARE(edit->text(), text);

    if (box == "edtCiudad")
        QTest::keyClick(edit, Qt::Key_Return);
    else if (box == "edtTiempoCiudad")
        window.Click("Button3");
    else
        window.Click("Button1");

    QCOMPARE(window.Boxes(), QStringList());
    // Other requests, such as those for icons, may reach the server too; only the data ones count.
    QList<QByteArray> heads;
    for (const QByteArray &head : window.Server().Requests())
        if (head.startsWith("GET /data/"))
            heads.append(head);
    // Must come before first(), which needs a non-empty list; a failed QCOMPARE returns from the
    // test.
    QCOMPARE(heads.size(), 1);
    const QByteArray &head = heads.first();
    QCOMPARE(head.left(head.indexOf("\r\n")), requestLine);
    // Drops "GET " (4) and " HTTP/1.1" (9), whose blanks would fail. The expected line can stand
    // for the sent one, as the two have just compared equal.
    QVERIFY(IsPrintableAscii(requestLine.mid(4, requestLine.size() - 4 - 9)));
    // Names and order must match exactly, so one header more, fewer or broken fails.
    QCOMPARE(HeaderNames(head), (QStringList{QStringLiteral("Host"), QStringLiteral("Accept"),
                                             QStringLiteral("Accept-Encoding"), QStringLiteral("Content-Type"),
                                             QStringLiteral("User-Agent")}));
    QVERIFY(head.endsWith("\r\n\r\n"));
    // Together with the check above, the only blank line is the one that ends the head, so no
    // second request follows in it.
    QCOMPARE(head.count("\r\n\r\n"), 1);

    // The box keeps what was typed, and the answer is shown.
    QCOMPARE(edit->text(), text);
    const TWindowView view = window.View();
    if (box == "edtCiudad")
        QCOMPARE(view.cities, (QStringList{QStringLiteral("Valencia, ES"), QStringLiteral("Valencia, VE")}));
    else if (box == "edtTiempoCiudad")
        QCOMPARE(view.city, QStringLiteral("Madrid"));
    // The memo is checked for the latitude rows as well, which have no check of their own above.
    QCOMPARE(view.memo, MemoTextOf(box == "edtCiudad" ? CitiesAnswer() : WeatherAnswer()));

    ExpectGoodRequestWorks(window);
}

QTEST_MAIN(TestFaultsTyping)
#include "tst_faults_typing.moc"
