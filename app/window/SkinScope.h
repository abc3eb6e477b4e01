#pragma once

#include "app/looks/StyleSheetRules.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <memory>

class QScrollArea;
class QStyle;
class QTabWidget;
class QWidget;
class TfrHoras;

// The skin's style sheet, given to the main window part by part. The widgets that hold the hour
// frames (the window, the result pages with their stack, the hours page, its scroll box with its
// viewport and contents) carry no sheet, so that the frames made anew on each forecast are
// polished by the plain Qt style: the style sheet engine costs several times as much for every
// new widget under a sheet, whatever its rules. Every other control, page and scroll bar gets the
// sheet on itself, as far as its rules may match it or a widget inside it, with the rules of its
// own after them.
//
// What the sheet says of the holders and of the frames is read from a hidden stand-in of them
// that does carry it, built from the same classes under the same names: the holders take the
// stand-in's palettes and backgrounds, the frames' parent the look of the stand-in's frame, and
// the result pages ask the stand-in's style for their frame and its measures.
class TSkinScope : public QObject {
public:
    struct THolders {
        QWidget *window = nullptr;
        QTabWidget *pages = nullptr;
        QWidget *hoursPage = nullptr;
        QScrollArea *hoursBox = nullptr; // its widget holds the hour frames
    };

    explicit TSkinScope(const THolders &holders);
    ~TSkinScope() override;

    // Rules of a control's own, which outrank the skin's: they follow the skin's sheet on it.
    // Given before Apply, they are set with the skin's.
    void SetOwnStyleSheet(QWidget *control, const QString &sheet);
    // Gives every part its look for the sheet (empty: the platform's own look). The hour frames,
    // those there and those to come, take theirs from their parent.
    void Apply(const QString &sheet);

    // The widgets kept free of style sheets, the window first.
    const QList<QWidget *> &Holders() const { return FHolders; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct TStandIn;

    void SpreadStyleSheet(QWidget *widget);
    void SetStyleSheet(QWidget *part);
    void DressHolders();

    THolders FParts;
    QList<QWidget *> FHolders;
    QList<bool> FHolderAutoFill; // each holder's own, for the platform's look
    QHash<const QWidget *, QString> FOwnSheets;
    QSet<QObject *> FHidden; // parts that take the sheet when they are shown
    QString FSheet;
    bool FApplied = false;
    TStyleSheetRules FRules; // FSheet's
    std::unique_ptr<TStandIn> FStandIn;
    std::unique_ptr<QStyle> FPagesStyle;
};
