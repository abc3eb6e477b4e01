#include "app/window/AnswerMemo.h"

#include <QEvent>
#include <QPlainTextDocumentLayout>
#include <QPlainTextEdit>
#include <QTextDocument>

namespace {

// Wrapping a line at word boundaries takes time that grows with the square of its longest word;
// beyond this length the memo wraps anywhere instead.
constexpr qsizetype LongestWordWrappedAtItsEnds = 4096;

// A hidden memo that holds more than this many characters lets its text go as soon as another
// answer takes its place.
constexpr int LargestTextKeptHidden = 64 * 1024;

bool HasWordLongerThan(const QString &text, qsizetype length)
{
    qsizetype run = 0;
    for (const QChar c : text) {
        run = c.isSpace() ? 0 : run + 1;
        if (run > length)
            return true;
    }
    return false;
}

} // namespace

TAnswerMemo::TAnswerMemo(QPlainTextEdit *memo) : QObject(memo), FMemo(memo)
{
    FMemo->installEventFilter(this);
    QAccessible::installActivationObserver(this);
}

TAnswerMemo::~TAnswerMemo()
{
    QAccessible::removeActivationObserver(this);
}

void TAnswerMemo::SetSource(std::function<QString()> source)
{
    FSource = std::move(source);
    if (FMemo->isVisible() || FScreenReader || QAccessible::isActive()) {
        Fill();
        return;
    }
    // A long text that will not be shown again gives its memory back now rather than when the
    // memo is next looked at: the readable text of a large answer and its layout take tens of MiB.
    if (FMemo->document()->characterCount() > LargestTextKeptHidden) {
        if (FKeeping && !FKeptDocument)
            SetAside();
        else
            FMemo->document()->clear();
    }
}

void TAnswerMemo::Fill()
{
    if (!FSource)
        return;
    const std::function<QString()> source = std::move(FSource);
    FSource = nullptr;
    Write(source());
}

QString TAnswerMemo::Text()
{
    Fill();
    return FMemo->toPlainText();
}

bool TAnswerMemo::eventFilter(QObject *watched, QEvent *event)
{
    // Before the memo lays out and paints what it shows.
    if (watched == FMemo && event->type() == QEvent::Show)
        Fill();
    return QObject::eventFilter(watched, event);
}

void TAnswerMemo::accessibilityActiveChanged(bool active)
{
    FScreenReader = active;
    if (active)
        Fill();
}

void TAnswerMemo::Keep()
{
    Forget();
    FKeeping = true;
    FKeptSource = FSource;
    FKeptWrap = FMemo->wordWrapMode();
}

void TAnswerMemo::PutBack()
{
    if (!FKeeping)
        return;
    FKeeping = false;
    if (FKeptDocument) {
        QTextDocument *shown = FMemo->document();
        FMemo->setDocument(std::exchange(FKeptDocument, nullptr));
        delete shown;
    }
    FMemo->setWordWrapMode(FKeptWrap);
    FSource = std::move(FKeptSource);
    FKeptSource = nullptr;
    if (FSource && (FMemo->isVisible() || FScreenReader || QAccessible::isActive()))
        Fill();
}

void TAnswerMemo::Forget()
{
    FKeeping = false;
    FKeptSource = nullptr;
    delete std::exchange(FKeptDocument, nullptr);
}

void TAnswerMemo::SetAside()
{
    // The document shown until now goes aside whole, and a new one takes its place. The memo
    // would free a document of its own that it no longer shows: it is this object's now.
    FKeptDocument = FMemo->document();
    FKeptDocument->setParent(this);
    auto *fresh = new QTextDocument(FMemo);
    fresh->setDocumentLayout(new QPlainTextDocumentLayout(fresh));
    fresh->setDefaultFont(FKeptDocument->defaultFont());
    FMemo->setDocument(fresh);
}

void TAnswerMemo::Write(const QString &text)
{
    if (FKeeping && !FKeptDocument)
        SetAside();
    FMemo->setWordWrapMode(HasWordLongerThan(text, LongestWordWrappedAtItsEnds) ? QTextOption::WrapAnywhere
                                                                                : QTextOption::WrapAtWordBoundaryOrAnywhere);
    FMemo->setPlainText(text);
}
