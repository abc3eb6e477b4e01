#pragma once

#include <QAccessible>
#include <QObject>
#include <QString>
#include <QTextOption>
#include <functional>

class QPlainTextEdit;
class QTextDocument;

// The text of the raw-answer memo, made when it is first looked at rather than with every answer:
// when the memo is shown, while a screen reader is about, or when something asks for it (Text()).
// Writing a readable text into the memo costs in proportion to its length, and the memo's page is
// mostly hidden. Once made, the text is the memo's as if it had been written at once.
class TAnswerMemo : public QObject, private QAccessible::ActivationObserver {
    Q_OBJECT

public:
    explicit TAnswerMemo(QPlainTextEdit *memo);
    ~TAnswerMemo() override;

    // The memo's next text, made by `source` when it is first needed; at once when the memo is
    // on screen or a screen reader is about.
    void SetSource(std::function<QString()> source);
    // Makes the text now when it is still to be made.
    void Fill();
    // What the memo shows, made first if need be.
    QString Text();

    // Until PutBack or Forget: what the memo holds now (its document, edits included, or the
    // text still to be made) is kept aside rather than replaced, and nothing of it is copied.
    void Keep();
    // The memo again as it was at Keep.
    void PutBack();
    // What Keep kept is let go.
    void Forget();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void accessibilityActiveChanged(bool active) override;
    void Write(const QString &text);
    void SetAside();

    QPlainTextEdit *FMemo;
    std::function<QString()> FSource; // empty once the memo holds its text
    bool FScreenReader = false;       // since accessibility was last switched on

    // What Keep kept: the source then, and the document the memo then showed once another one
    // has taken its place.
    bool FKeeping = false;
    std::function<QString()> FKeptSource;
    QTextDocument *FKeptDocument = nullptr;
    QTextOption::WrapMode FKeptWrap = QTextOption::WrapAtWordBoundaryOrAnywhere;
};
