#include "app/window/UMain.h"
#include "ui_UMain.h"

#include "app/access/AccessibleNames.h"
#include "app/access/AccessibleParts.h"
#include "app/commands/BlockedCloseWatch.h"
#include "app/commands/CommandGivenUp.h"
#include "app/dialogs/Dialogs.h"
#include "app/hours/FrameHoras.h"
#include "app/hours/TemperatureChart.h"
#include "app/looks/StyleManager.h"
#include "app/looks/TabFocusMark.h"
#include "app/looks/WindowFonts.h"
#include "app/texts/Formats.h"
#include "app/texts/ViewTexts.h"
#include "app/window/AnswerMemo.h"
#include "app/window/BrisoraApplication.h"
#include "app/window/CityList.h"
#include "app/window/PagePicture.h"
#include "app/window/ShowAtOnce.h"
#include "app/window/SkinScope.h"
#include "app/window/WindowRules.h"
#include "app/window/WindowScroller.h"
#include "weather/Json.h"
#include "weather/Readers.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLineSeries>
#include <QListWidget>
#include <QScopeGuard>
#include <QScopedValueRollback>
#include <QShortcutEvent>
#include <QShowEvent>
#include <QTabBar>
#include <QVBoxLayout>
#include <array>
#include <utility>

namespace {

// The wait cursor for as long as a command runs. A command that another runs (the next hours
// of the city data command) keeps the cursor it finds: each change of cursor is a request to the
// window system for every window of the program.
class TBusyCursor {
public:
    TBusyCursor()
    {
        if (Depth++ == 0)
            QApplication::setOverrideCursor(Qt::WaitCursor);
    }
    ~TBusyCursor()
    {
        if (--Depth == 0)
            QApplication::restoreOverrideCursor();
    }
    TBusyCursor(const TBusyCursor &) = delete;
    TBusyCursor &operator=(const TBusyCursor &) = delete;

private:
    static inline int Depth = 0;
};

// Room left between a name or description and the temperature to its right.
constexpr int GapBeforeTemperature = 8;

// An answer of this many characters or more leaves, once it and its parse are replaced, far more
// freed memory in the heap than the C library gives back on its own: the heap's free pages in the
// middle stay resident until something reuses them.
constexpr qsizetype LargeAnswerLength = 1024 * 1024;

} // namespace

struct TForm1::TBeforeCommand {
    struct TKeptLabel {
        QLabel *label;
        QString text, name;
    };

    int page = -1;
    // The panel: its labels' texts and names, and its icon.
    bool panelKept = false;
    QList<TKeptLabel> panel;
    QPixmap icon;
    QString iconName;
    // The hour list: what each frame showed (made again when the command is given up: freeing
    // and making frames costs a command that ends as usual less than keeping them would), the
    // chart's points, and whether it showed that it had no data.
    struct TKeptText {
        QString text, name;
    };
    struct TKeptFrame {
        std::array<TKeptText, 6> labels; // by their place in FrameLabels
        QPixmap icon;
        QString iconName;
        QString name, description; // the frame's own accessible texts
    };
    static std::array<QLabel *, 6> FrameLabels(const TfrHoras *frame)
    {
        return {frame->lblNuves, frame->lblDia, frame->lblTempMin, frame->lblTempMax, frame->lblTemp, frame->lblHora};
    }
    bool hoursKept = false;
    QList<TKeptFrame> frames;
    QList<QPointF> points;
    bool noHours = false;
    // The answer and the status the readers left.
    bool answerKept = false;
    QByteArray response;
    int32_t errCode = 0;
    QString errMsg;
    // The city list.
    bool citiesKept = false;
    QStringList cities;
    int cityRow = -1;
    bool noCities = false;
};

TForm1::TForm1(const TServiceSettings &settings, IDialogs &dialogs, TStyleManager &styles,
               const QString &iconFolder, QWidget *parent)
    : QWidget(parent),
      ui(std::make_unique<Ui::Form1>()),
      FSettings(settings),
      FCommands(*this),
      FDialogs(
          dialogs, [this] { return FCommands.GivingUp(); },
          [this] {
              ShowActivePage();
              FCloseWatch->Arm();
          },
          [this] {
              if (FCloseWatch->Disarm())
                  close();
          }),
      FCloseWatch(std::make_unique<TBlockedCloseWatch>(*this)),
      FKeyPrompt(FSettings, FDialogs, TServiceSettings::ConfigFilePath()),
      FStyles(styles),
      FIconCache(
          iconFolder, settings,
          [this](const QString &address, const QString &filePath, QString *notKept) {
              DownloadFile(address, filePath, notKept);
          },
          [this](QList<TIconDownload> &downloads) { DownloadFiles(downloads); }),
      FFollowRedirects(THttpClientOptions::ForRequests(settings).followRedirects)
{
    // Before the controls exist: a skin's style sheet stops later font changes from reaching them.
    setFont(WindowFonts::Window());
    ui->setupUi(this);
    // The layout's controls keep their places: below the designed size (on a screen too small
    // for it) they scroll, rather than the pages climbing over the panel and the buttons.
    FScroller = new TWindowScroller(this, size());
    FSkinScope = std::make_unique<TSkinScope>(
        TSkinScope::THolders{this, ui->pcResult, ui->tsHoras, ui->sbHoras});
    // The panel and the chart are white with dark text in every skin: their own style sheets
    // outrank the skin's. Given before the skin, each part gets its sheet once.
    FSkinScope->SetOwnStyleSheet(ui->pnlDatos, QStringLiteral(
                                                   "QFrame#pnlDatos { background-color: #ffffff; }"
                                                   "QFrame#pnlDatos QLabel { color: #000000; background: transparent; }"
                                                   "QFrame#pnlDatos QLabel#lblTempMin { color: #0000ff; }"
                                                   "QFrame#pnlDatos QLabel#lblTempMax { color: #ff0000; }"));
    FSkinScope->SetOwnStyleSheet(ui->Panel1,
                                 QStringLiteral("QFrame#Panel1, QChartView#Chart1 { background-color: #ffffff; border: none; }"));
    // The chart fills the panel whole, so what lies under the panel (the controls it covers) is
    // never painted for it.
    ui->Panel1->setAttribute(Qt::WA_OpaquePaintEvent);
    // The fonts before the skin: a font set on a control under a sheet costs a look through the
    // sheet's rules.
    SetUpFonts();
    FSkinScope->Apply(TStyleManager::CurrentStyleSheet());
    FStyleLabelRightGap = RightGap(width(), ui->lblVclStyle->geometry());
    FStyleBoxRightGap = RightGap(width(), ui->cbxVclStyles->geometry());

    // Both "&A" buttons would share Alt+A; the first of them on the window keeps it.
    ui->Button3->setShortcut(QKeySequence());

    FitLabelsToTexts();
    SetUpChart();
    // The tab order is the order in which the layout creates the controls; reordering with
    // setTabOrder would cut the pages' controls, the skin box and the search button out of it.

    // The arrow keys move the hour list on by one hour.
    ui->sbHoras->SetLineStep(TfrHoras::DesignHeight);
    ui->lbCiudades->setUniformItemSizes(true);
    new TTabFocusMark(ui->pcResult->findChild<QTabBar *>());
    FAnswerMemo = new TAnswerMemo(ui->mmData);
    new TPagePicture(ui->imgHumedad, QStringLiteral(":/pictures/humedad"));
    new TPagePicture(ui->imgPresure, QStringLiteral(":/pictures/presion"));
    new TPagePicture(ui->imgViento, QStringLiteral(":/pictures/viento"));
    ui->edtCiudad->setFocus();

    SetUpAccessibleNames();
    BindEvents();
    FCommands.SetBeforeEvents([this] { ShowActivePage(); });
    FormCreate();
}

TForm1::~TForm1()
{
    // The pages get their own style back while the window's event filter can still look at them.
    FSkinScope.reset();
}

// ---- Set-up ---------------------------------------------------------------------------------

void TForm1::SetUpFonts()
{
    ui->pnlDatos->setFont(WindowFonts::Panel(13));
    ui->lblNuves->setFont(WindowFonts::Panel(13));
    ui->lblCiudad->setFont(WindowFonts::Panel(13, true));
    ui->lblTemp->setFont(WindowFonts::Panel(48, true));
    ui->lblTempMin->setFont(WindowFonts::Panel(16));
    ui->lblTempMax->setFont(WindowFonts::Panel(16));
    // The skin box makes its list at first need; made now, the list gets the font as well.
    ui->cbxVclStyles->view();
    // Every other control gets the window's font as its own. A change of skin gives some of them
    // back the font they had when first styled (the pages' controls were styled before their page
    // joined the window): eventFilter sets it again.
    for (QWidget *control : WindowFonts::GiveWindowFont(this)) {
        FWindowFontControls.append(control);
        control->installEventFilter(this);
    }
}

void TForm1::FitLabelsToTexts()
{
    ensurePolished();
    for (QLabel *label : {ui->lblCiudad, ui->lblTemp, ui->lblNuves, ui->lblTempMin, ui->lblTempMax,
                          ui->lblHumedad, ui->lblPresure, ui->lblViento})
        label->adjustSize();
    // Right-aligned: it grows to the left.
    const int styleLabelGap = RightGap(width(), ui->lblVclStyle->geometry());
    ui->lblVclStyle->adjustSize();
    ui->lblVclStyle->move(RightAnchoredLeft(width(), styleLabelGap, ui->lblVclStyle->width()), ui->lblVclStyle->y());
}

void TForm1::SetUpChart()
{
    FTemperatureChart = std::make_unique<TTemperatureChart>(ui->Chart1);
    Series1 = FTemperatureChart->Series();
    ui->Chart1->setFocusPolicy(Qt::NoFocus);
}

void TForm1::SetUpAccessibleNames()
{
    AccessibleParts::Install();
    ui->edtCiudad->setAccessibleName(QStringLiteral("Ciudad"));
    ui->edtTiempoCiudad->setAccessibleName(QStringLiteral("Ciudad del tiempo actual"));
    ui->edtLat->setAccessibleName(QStringLiteral("Latitud"));
    ui->edtLon->setAccessibleName(QStringLiteral("Longitud"));
    ui->lblVclStyle->setBuddy(ui->cbxVclStyles);
    ui->pnlDatos->setAccessibleName(QStringLiteral("Tiempo actual"));
    ui->imgHumedad->setAccessibleName(QStringLiteral("Humedad"));
    ui->imgPresure->setAccessibleName(QStringLiteral("Presi\u00F3n"));
    ui->imgViento->setAccessibleName(QStringLiteral("Viento"));
    ui->sbHoras->setAccessibleName(QStringLiteral("Pr\u00F3ximas horas"));
    ui->mmData->setAccessibleName(QStringLiteral("Respuesta del servicio"));
    ui->lbCiudades->setAccessibleName(QStringLiteral("Ciudades encontradas"));
    AccessibleNames::NameWeatherIcon(ui->imgTiempo, {});
    AccessibleNames::NameTemperatureRange(ui->lblTempMin, ui->lblTempMax, false);

    // The chart's name follows its points.
    const auto nameChart = [this] {
        ui->Chart1->setAccessibleName(AccessibleNames::TemperatureChart(Series1->points()));
    };
    connect(Series1, &QXYSeries::pointAdded, this, nameChart);
    connect(Series1, &QXYSeries::pointsRemoved, this, nameChart);
    connect(Series1, &QXYSeries::pointsReplaced, this, nameChart);
    nameChart();
}

void TForm1::BindEvents()
{
    const auto bind = [this](void (TForm1::*handler)()) {
        return [this, handler] { RunHandler([this, handler] { (this->*handler)(); }); };
    };
    connect(ui->btnBuscarCiudad, &QPushButton::clicked, this, bind(&TForm1::btnBuscarCiudadClick));
    connect(ui->Button2, &QPushButton::clicked, this, bind(&TForm1::Button2Click));
    connect(ui->btnProxHoras, &QPushButton::clicked, this, bind(&TForm1::btnProxHorasClick));
    connect(ui->Button1, &QPushButton::clicked, this, bind(&TForm1::Button1Click));
    connect(ui->Button3, &QPushButton::clicked, this, bind(&TForm1::Button3Click));
    connect(ui->pcResult, &QTabWidget::currentChanged, this, [this, pageChange = bind(&TForm1::pcResultChange)](int) {
        if (!FProgramChange)
            pageChange();
    });
    connect(ui->cbxVclStyles, &QComboBox::currentIndexChanged, this, [this, skinChange = bind(&TForm1::cbxVclStylesChange)](int) {
        if (!FProgramChange)
            skinChange();
    });
    ui->Button1->installEventFilter(this);
    ui->edtCiudad->installEventFilter(this);
    ui->lbCiudades->installEventFilter(this);
    ui->pcResult->installEventFilter(this);
    ui->pcResult->findChild<QTabBar *>()->installEventFilter(this);
}

void TForm1::RunHandler(const std::function<void()> &handler)
{
    FCommands.Run([this, handler] {
        FKeyPrompt.CommandStarted();
        // Each part of the window is kept as the command first changes it: a command that
        // changes nothing keeps nothing.
        TBeforeCommand before;
        before.page = ui->pcResult->currentIndex();
        const QScopedValueRollback keeping(FBefore, &before);
        const auto forget = qScopeGuard([this, &before] {
            Forget(before);
            if (std::exchange(FLargeAnswerSeen, false))
                GiveBackFreeHeap();
        });
        RunReportingFailures(FDialogs, [this, &handler, &before] {
            bool givenUp = false;
            QString cancelled;
            try {
                handler();
            } catch (const ETransferCancelled &failure) {
                // Esc during one of its transfers, or the window closing.
                givenUp = true;
                cancelled = failure.Message();
            } catch (const ECommandGivenUp &) {
                // Given up on purpose: whoever gave it up has told the user what they need.
                givenUp = true;
            }
            if (!givenUp)
                return;
            // The whole command ends, and the window shows again what it showed before it.
            FBefore = nullptr;
            PutBack(before);
            if (cancelled.isEmpty())
                return;
            try {
                FDialogs.ShowError(QStringLiteral("Error:") + cancelled);
            } catch (const ECommandGivenUp &) {
                // The window was closed while the box was up: there is nothing left to end.
            }
        });
    });
}

void TForm1::KeepPanel()
{
    if (!FBefore || FBefore->panelKept)
        return;
    FBefore->panelKept = true;
    for (QLabel *label : {ui->lblCiudad, ui->lblTemp, ui->lblTempMin, ui->lblTempMax, ui->lblNuves, ui->lblHumedad,
                          ui->lblPresure, ui->lblViento})
        FBefore->panel.append({label, label->text(), label->accessibleName()});
    FBefore->icon = ui->imgTiempo->pixmap();
    FBefore->iconName = ui->imgTiempo->accessibleName();
}

void TForm1::KeepAnswer()
{
    if (!FBefore || FBefore->answerKept)
        return;
    FBefore->answerKept = true;
    // The text only: its document goes before the next one is made, and a command given up
    // parses it again.
    FBefore->response = FResponse;
    FBefore->errCode = errCode;
    FBefore->errMsg = errMsg;
    FAnswerMemo->Keep();
}

void TForm1::KeepCityList()
{
    if (!FBefore || FBefore->citiesKept)
        return;
    FBefore->citiesKept = true;
    for (int i = 0; i < ui->lbCiudades->count(); ++i)
        FBefore->cities.append(ui->lbCiudades->item(i)->text());
    FBefore->cityRow = ui->lbCiudades->currentRow();
    FBefore->noCities = ui->lbCiudades->NoticeShown();
}

void TForm1::KeepHours()
{
    if (!FBefore || FBefore->hoursKept)
        return;
    FBefore->hoursKept = true;
    FBefore->frames.reserve(FrameHorasList.size());
    for (const auto &[name, frame] : std::as_const(FrameHorasList)) {
        TBeforeCommand::TKeptFrame kept;
        // By their place: the frame and its labels are freed once they are kept.
        const std::array<QLabel *, 6> labels = TBeforeCommand::FrameLabels(frame);
        for (std::size_t i = 0; i < labels.size(); ++i)
            kept.labels[i] = {labels[i]->text(), labels[i]->accessibleName()};
        kept.icon = frame->imgTiempo->pixmap();
        kept.iconName = frame->imgTiempo->accessibleName();
        kept.name = frame->accessibleName();
        kept.description = frame->accessibleDescription();
        FBefore->frames.append(std::move(kept));
    }
    FBefore->points = Series1->points();
    FBefore->noHours = FNoHoursNotice && !FNoHoursNotice->isHidden();
}

void TForm1::FreeHourFrames()
{
    QWidget *list = ui->sbHorasContent;
    // Each widget freed on screen would mark its own area for repainting, and merging the 144
    // areas costs more than freeing them. The list is hidden right after, which marks its whole
    // area at once.
    list->setUpdatesEnabled(false);
    for (const auto &[name, frame] : std::as_const(FrameHorasList))
        delete frame;
    FrameHorasList.clear();
    list->hide();
    list->setUpdatesEnabled(true);
}

TfrHoras *TForm1::AddHourFrame()
{
    QWidget *list = ui->sbHorasContent;
    const auto index = int(FrameHorasList.size());
    auto *frame = new TfrHoras(list);
    frame->setObjectName(QStringLiteral("Framehoras%1").arg(index));
    static_cast<QVBoxLayout *>(list->layout())->insertWidget(index, frame);
    FrameHorasList.append({frame->objectName(), frame});
    return frame;
}

void TForm1::PutBack(TBeforeCommand &before)
{
    if (before.panelKept) {
        for (const TBeforeCommand::TKeptLabel &kept : std::as_const(before.panel)) {
            SetLabelText(kept.label, kept.text);
            if (kept.label->accessibleName() != kept.name)
                kept.label->setAccessibleName(kept.name);
        }
        ui->imgTiempo->setPixmap(before.icon);
        ui->imgTiempo->adjustSize();
        ui->imgTiempo->setAccessibleName(before.iconName);
        before.panelKept = false;
    }
    if (before.hoursKept) {
        FreeHourFrames();
        for (const TBeforeCommand::TKeptFrame &kept : std::as_const(before.frames)) {
            TfrHoras *frame = AddHourFrame();
            const std::array<QLabel *, 6> labels = TBeforeCommand::FrameLabels(frame);
            for (std::size_t i = 0; i < labels.size(); ++i) {
                SetLabelText(labels[i], kept.labels[i].text);
                labels[i]->setAccessibleName(kept.labels[i].name);
            }
            frame->imgTiempo->setPixmap(kept.icon);
            frame->imgTiempo->adjustSize();
            frame->imgTiempo->setAccessibleName(kept.iconName);
            frame->setAccessibleName(kept.name);
            frame->setAccessibleDescription(kept.description);
        }
        before.frames.clear();
        ShowNoHoursNotice(before.noHours);
        ShowAtOnce(*ui->sbHorasContent);
        Series1->replace(before.points);
        AdaptTemperatureAxis();
        before.hoursKept = false;
    }
    if (before.answerKept) {
        FResponse = before.response;
        objResp = TJsonDocument::Parse(QString::fromUtf8(FResponse));
        errCode = before.errCode;
        errMsg = before.errMsg;
        FAnswerMemo->PutBack();
        before.answerKept = false;
    }
    if (before.citiesKept) {
        ui->lbCiudades->clear();
        ui->lbCiudades->addItems(before.cities);
        ui->lbCiudades->setCurrentRow(before.cityRow);
        ui->lbCiudades->ShowNotice(before.noCities);
        before.citiesKept = false;
    }
    SetActivePage(before.page);
    ShowActivePage();
}

void TForm1::Forget(TBeforeCommand &before)
{
    if (before.answerKept)
        FAnswerMemo->Forget();
}

void TForm1::SetActivePage(int index)
{
    FPendingPage = index;
    if (!FCommands.Running())
        ShowActivePage();
}

void TForm1::ShowActivePage()
{
    if (FPendingPage < 0)
        return;
    const int index = std::exchange(FPendingPage, -1);
    const QScopedValueRollback programChange(FProgramChange, true);
    ui->pcResult->setCurrentIndex(index);
}

void TForm1::SetLabelText(QLabel *label, const QString &text)
{
    label->setText(text);
    FLabelFitter.Fit(label);
}

void TForm1::SetOneLineText(QLabel *label, const QString &text, int maxWidth)
{
    // No character is narrower than a pixel or so: a text of many more characters than the
    // width has pixels is measured only as far as it can be shown.
    const qsizetype measured = 4 * qsizetype(std::max(maxWidth, 1));
    SetLabelText(label, text.size() > measured ? text.left(measured) : text);
    if (text.size() <= measured && label->width() <= maxWidth) {
        if (!label->accessibleName().isEmpty())
            label->setAccessibleName(QString());
        return;
    }
    const QFontMetrics metrics(label->font());
    QString cut = metrics.elidedText(label->text(), Qt::ElideRight, maxWidth);
    if (text.size() > measured && !cut.endsWith(u'\u2026'))
        cut = metrics.elidedText(cut + u'\u2026' + u'\u2026', Qt::ElideRight, maxWidth);
    SetLabelText(label, cut);
    label->setAccessibleName(text);
}

// ---- Window events --------------------------------------------------------------------------

bool TForm1::eventFilter(QObject *watched, QEvent *event)
{
    // The accelerator clicks at once, as a key press would, rather than after an animated press.
    if (watched == ui->Button1 && event->type() == QEvent::Shortcut
        && !static_cast<QShortcutEvent *>(event)->isAmbiguous()) {
        ui->Button1->click();
        return true;
    }
    // The page changes by clicks, keys and accelerators only: the wheel turns no page.
    if (event->type() == QEvent::Wheel
        && (watched == ui->pcResult || watched == ui->pcResult->findChild<QTabBar *>()))
        return true;
    if (event->type() == QEvent::StyleChange && FWindowFontControls.contains(watched))
        static_cast<QWidget *>(watched)->setFont(WindowFonts::Window());
    if (event->type() == QEvent::KeyPress) {
        const auto *keyEvent = static_cast<QKeyEvent *>(event);
        const int key = keyEvent->key();
        const Qt::KeyboardModifiers shift = keyEvent->modifiers();
        if (watched == ui->edtCiudad)
            RunHandler([this, key, shift] { edtCiudadKeyDown(key, shift); });
        else if (watched == ui->lbCiudades)
            RunHandler([this, key, shift] { lbCiudadesKeyDown(key, shift); });
    }
    return QWidget::eventFilter(watched, event);
}

void TForm1::showEvent(QShowEvent *event)
{
    if (!event->spontaneous())
        RunHandler([this] { FormShow(); });
    QWidget::showEvent(event);
}

void TForm1::closeEvent(QCloseEvent *event)
{
    // Closed while a command waits for the network: the window goes at once, and the command
    // gives up its transfers and shows no more boxes; the program ends once it has unwound.
    FCommands.GiveUp();
    QWidget::closeEvent(event);
}

void TForm1::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const int width = FScroller->ContentSize().width();
    const QPoint offset = FScroller->Offset();
    ui->lblVclStyle->move(RightAnchoredLeft(width, FStyleLabelRightGap, ui->lblVclStyle->width()) - offset.x(),
                          ui->lblVclStyle->y());
    ui->cbxVclStyles->move(RightAnchoredLeft(width, FStyleBoxRightGap, ui->cbxVclStyles->width()) - offset.x(),
                           ui->cbxVclStyles->y());
    ui->pcResult->setGeometry(ResultPagesGeometry(FScroller->ContentSize()).translated(-offset));
}

void TForm1::FormCreate()
{
    FrameHorasList.clear();
    const QScopedValueRollback programChange(FProgramChange, true);
    ui->cbxVclStyles->clear();
    ui->cbxVclStyles->addItems(FStyles.StyleNames());
    ui->cbxVclStyles->setCurrentIndex(ui->cbxVclStyles->findText(FStyles.ActiveStyleName(), Qt::MatchFixedString));
}

void TForm1::FormShow()
{
    SetActivePage(PageCurrentWeather);
    FFollowRedirects = true;
    if (FIdHTTP)
        FIdHTTP->SetFollowRedirects(true);
}

void TForm1::edtCiudadKeyDown(int key, Qt::KeyboardModifiers)
{
    if (IsEnterKey(key))
        btnBuscarCiudadClick();
}

void TForm1::pcResultChange()
{
    if (PageChangeRunsNextHours(ui->pcResult->currentIndex()))
        btnProxHorasClick();
}

void TForm1::lbCiudadesKeyDown(int key, Qt::KeyboardModifiers)
{
    if (!IsEnterKey(key))
        return;
    const QList<QListWidgetItem *> selected = ui->lbCiudades->selectedItems();
    if (!selected.isEmpty())
        ui->edtCiudad->setText(selected.first()->text());
}

void TForm1::cbxVclStylesChange()
{
    FStyles.SetStyle(ui->cbxVclStyles->currentText());
}

// ---- Commands -------------------------------------------------------------------------------

void TForm1::btnBuscarCiudadClick()
{
    const TBusyCursor busy;
    TListaCiudades cities;
    RunWeatherRequest(TWeatherRequest::CitySearch, ui->edtCiudad->text());
    ReadCityList(cities);
    ShowCityList(cities);
}

void TForm1::Button2Click()
{
    const TBusyCursor busy;
    TTiempoStruct weather;
    // Both requests go out at once, the forecast on a second connection; the window takes their
    // answers up one after the other, as if the forecast were asked for after the find. Whatever
    // ends the command first gives up the forecast not taken up.
    const auto giveUp = qScopeGuard([this] {
        FForecastAhead.reset();
        FIconCache.ForgetFetchedAhead();
        if (FIdHTTP)
            FIdHTTP->GiveUpStarted();
    });
    FKeyPrompt.BeforeRequest();
    const QString forecast = BuildRequestAddress(TWeatherRequest::NextHours, ui->edtCiudad->text(), {}, FSettings);
    IdHTTP().Start(BuildRequestAddress(TWeatherRequest::CityData, ui->edtCiudad->text(), {}, FSettings));
    IdHTTP().Start(forecast);
    IdHTTP().SendStarted();
    RunWeatherRequest(TWeatherRequest::CityData, ui->edtCiudad->text());
    ReadCityWeather(weather);
    // A forecast already in is taken in, nothing of it stored or shown yet: its icons and the
    // panel's are fetched side by side before either view shows one. The result is the one the
    // next-hours request would make of it: nothing before it changes FResponse. A forecast still
    // on its way is waited for with the panel on screen, as the next-hours request does.
    if (IdHTTP().Arrived(forecast)) {
        FForecastAhead.emplace(forecast, RunRequest(IdHTTP(), forecast, QString::fromUtf8(FResponse)));
        TTiempoProxHoras hours;
        int code = 0;
        QString message;
        try {
            ::ReadNextHours(
                FForecastAhead->second.document ? FForecastAhead->second.document->Root() : nullptr, hours,
                code, message, [](const QString &) {});
        } catch (...) {
            // The next-hours command meets the failure again where it belongs.
        }
        FetchHourIconsAhead(hours, {CurrentWeatherTexts(weather).iconCode});
    }
    ShowCurrentWeather(weather);
    SetActivePage(PageCurrentWeather);
    btnProxHorasClick();
}

void TForm1::Button1Click()
{
    const TBusyCursor busy;
    TTiempoStruct weather;
    RunWeatherRequest(TWeatherRequest::CurrentByCoords, ui->edtLat->text(), ui->edtLon->text());
    ReadCurrentWeather(weather);
}

void TForm1::Button3Click()
{
    const TBusyCursor busy;
    TTiempoStruct weather;
    RunWeatherRequest(TWeatherRequest::CurrentByCity, ui->edtTiempoCiudad->text());
    ReadCurrentWeather(weather);
    ShowCurrentWeather(weather);
}

void TForm1::btnProxHorasClick()
{
    const TBusyCursor busy;
    TTiempoProxHoras hours;
    RunWeatherRequest(TWeatherRequest::NextHours, ui->edtCiudad->text());
    ReadNextHours(hours);
    ShowNextHours(hours);
}

// ---- Requests and readers -------------------------------------------------------------------

void TForm1::RunWeatherRequest(TWeatherRequest kind, const QString &text, const QString &lon)
{
    FKeyPrompt.BeforeRequest();
    // A fetch given up ends the command here (ETransferCancelled), before anything is stored.
    const QString address = BuildRequestAddress(kind, text, lon, FSettings);
    TRequestResult result;
    if (FForecastAhead && FForecastAhead->first == address)
        result = std::move(FForecastAhead->second);
    else
        result = FetchRequest(IdHTTP(), address, {}); // a failed fetch leaves FResponse as it is
    FForecastAhead.reset();
    FKeyPrompt.AfterRequest(address, result.failedStatus);
    KeepAnswer();
    // The command gives the memory of a large answer back when it ends: this one's work, or the
    // one it replaces freed.
    FLargeAnswerSeen = FLargeAnswerSeen || FResponse.size() >= LargeAnswerLength || result.answer.size() >= LargeAnswerLength;
    if (result.failure)
        FDialogs.ShowError(QStringLiteral("Error:") + *result.failure);
    if (!result.outOfMemory && !result.document) {
        // A failed fetch reads the earlier answer again.
        if (result.failure)
            result.answer = QString::fromUtf8(FResponse);
        // The earlier document goes before the new one is made: a large answer's two never stand
        // side by side.
        objResp.reset();
        ParseRequestAnswer(result);
    }
    if (result.outOfMemory) {
        FDialogs.ShowFailure(ProgramTitle(), *result.outOfMemory);
        FResponse.clear();
    } else if (!result.failure) {
        FResponse = result.answer.toUtf8();
    }
    result.answer.clear();
    objResp = std::move(result.document);
    FAnswerMemo->SetSource([this] { return MemoText(); });
}

THttpClient &TForm1::IdHTTP()
{
    if (!FIdHTTP) {
        FIdHTTP = std::make_unique<THttpClient>(THttpClientOptions::ForRequests(FSettings));
        FIdHTTP->SetFollowRedirects(FFollowRedirects);
    }
    return *FIdHTTP;
}

// The readable text of the latest answer, read from its parse rather than parsed again.
QString TForm1::MemoText()
{
    try {
        return objResp ? ReadableTextOf({}, objResp.get()) : GetReadableJSON(QString::fromUtf8(FResponse));
    } catch (const std::bad_alloc &) {
        // The memo stays empty; it asks for its text once.
        FDialogs.ShowFailure(ProgramTitle(), ReadableTextOutOfMemoryText(FResponse.size()));
        return {};
    }
}

const TJsonValue *TForm1::ParsedRoot() const
{
    return objResp ? objResp->Root() : nullptr;
}

// A read that runs out of memory leaves the record as a fresh one, so that the view shows that it
// has no data, and says why.
template <class TRecord, class TRead>
bool TForm1::ReadingInMemory(TRecord &record, const TRead &read)
{
    try {
        return read();
    } catch (const std::bad_alloc &) {
        record = TRecord();
        FDialogs.ShowFailure(ProgramTitle(), ReadingOutOfMemoryText(FResponse.size()));
        return false;
    }
}

bool TForm1::ReadCurrentWeather(TTiempoStruct &record)
{
    return ReadingInMemory(record, [&] { return ::ReadCurrentWeather(ParsedRoot(), record, errCode, errMsg); });
}

bool TForm1::ReadCityWeather(TTiempoStruct &record)
{
    return ReadingInMemory(record, [&] {
        return ::ReadCityWeather(
            ParsedRoot(), record, errCode, errMsg, [this](const QString &text) { FDialogs.ShowWarning(text); });
    });
}

bool TForm1::ReadCityList(TListaCiudades &record)
{
    return ReadingInMemory(record, [&] { return ::ReadCityList(ParsedRoot(), record, errCode, errMsg); });
}

bool TForm1::ReadNextHours(TTiempoProxHoras &record)
{
    return ReadingInMemory(record, [&] {
        return ::ReadNextHours(
            ParsedRoot(), record, errCode, errMsg, [this](const QString &text) { FDialogs.ShowWarning(text); });
    });
}

// ---- Views ----------------------------------------------------------------------------------

void TForm1::ShowCurrentWeather(const TTiempoStruct &weather)
{
    const auto forgetIcons = qScopeGuard([this] { FViewIcons.clear(); });
    KeepPanel();
    const TCurrentWeatherTexts texts = CurrentWeatherTexts(weather);
    // A name or description runs up to the temperature at most.
    const int textsEnd = ui->lblTemp->x() - GapBeforeTemperature;
    SetOneLineText(ui->lblCiudad, texts.city, textsEnd - ui->lblCiudad->x());
    SetLabelText(ui->lblTemp, texts.temperature);
    AccessibleNames::NameTemperature(ui->lblTemp, texts.hasData);
    SetLabelText(ui->lblTempMin, texts.minimum);
    SetLabelText(ui->lblTempMax, texts.maximum);
    AccessibleNames::NameTemperatureRange(ui->lblTempMin, ui->lblTempMax, texts.hasData);
    SetOneLineText(ui->lblNuves, texts.description, textsEnd - ui->lblNuves->x());
    SetLabelText(ui->lblHumedad, texts.humidity);
    SetLabelText(ui->lblPresure, texts.pressure);
    SetLabelText(ui->lblViento, texts.wind);
    // The icon last: one that cannot be shown leaves the whole reading on the panel, without an
    // icon, rather than part of it beside the earlier reading's sentences.
    const auto nameIcon = qScopeGuard([&] { AccessibleNames::NameWeatherIcon(ui->imgTiempo, texts.description); });
    if (texts.hasCondition)
        ShowWeatherIcon(texts.iconCode, ui->imgTiempo);
    else
        ui->imgTiempo->clear();
}

void TForm1::ShowCityList(const TListaCiudades &cities)
{
    KeepCityList();
    ui->lbCiudades->clear();
    const QStringList items = CityListItems(cities);
    ui->lbCiudades->addItems(items);
    // A failed or empty search says so in the empty list.
    ui->lbCiudades->ShowNotice(items.isEmpty());
    SetActivePage(PageCities);
    // No current item either: the first arrow key selects the first city.
    ui->lbCiudades->setCurrentIndex(QModelIndex());
    ui->lbCiudades->setFocus();
}

void TForm1::ShowNextHours(const TTiempoProxHoras &hours)
{
    const auto forgetIcons = qScopeGuard([this] { FViewIcons.clear(); });
    QWidget *list = ui->sbHorasContent;
    KeepHours();
    // The new frames are made in the hidden list and shown with it at once. Added to a shown
    // list, each frame would be shown on its own later and lay the whole list out again. While
    // icons are downloaded for them, the page shows an empty list.
    FreeHourFrames();
    // Hidden while its repaints were held, the list marked nothing: its area is marked here, so
    // that a wait for icons shows the empty list rather than the old frames' picture. With no wait,
    // this is the area the new frames mark anyway.
    if (QWidget *under = list->parentWidget())
        under->update(list->geometry());
    // The points of the hours shown, given to the chart at once: the chart and its name are
    // worked out once rather than once per point. The chart takes them after the list is shown:
    // the chart's scene paints the window as soon as it has taken a change, and by then the
    // frames are to be in place, so that the window is painted once.
    QList<QPointF> points;
    const auto redraw = qScopeGuard([this, &points, list] {
        ShowAtOnce(*list);
        Series1->replace(points);
        AdaptTemperatureAxis();
    });
    // The list is shown at once only on a page in front.
    SetActivePage(PageHours);
    ShowActivePage();
    const qsizetype steps = ShownHourCount(hours);
    ShowNoHoursNotice(steps == 0);
    // The icons the frames need come side by side; the frames then take them from the cache.
    FetchHourIconsAhead(hours);
    const auto forgetFetched = qScopeGuard([this] { FIconCache.ForgetFetchedAhead(); });
    for (qsizetype i = 0; i < steps; ++i) {
        const TTiempoProxHora &hour = hours.TiempoHora[i];
        TfrHoras *frame = AddHourFrame();
        // A step the reader did not read whole says so, rather than showing zeros.
        if (!HourHasData(hours, i)) {
            FillHourFrameTexts(frame, NoHourTexts());
            continue;
        }
        FillHourFrame(frame, hour);
        points.append(QPointF(qreal(points.size()), hour.main.temp));
    }
}

void TForm1::ShowNoHoursNotice(bool shown)
{
    if (!FNoHoursNotice) {
        if (!shown)
            return;
        FNoHoursNotice = new QLabel(NoHoursText(), ui->sbHorasContent);
        FNoHoursNotice->setObjectName(QStringLiteral("lblSinHoras"));
        FNoHoursNotice->setTextFormat(Qt::PlainText);
        FNoHoursNotice->setMargin(16);
        // Drawn as an hour frame is, in the colours its holder carries for the frames: what lies
        // behind the frames has the skin's colours, which need not go with the frames' text.
        FNoHoursNotice->setAutoFillBackground(true);
        static_cast<QVBoxLayout *>(ui->sbHorasContent->layout())->insertWidget(0, FNoHoursNotice);
    }
    FNoHoursNotice->setVisible(shown);
}

void TForm1::FillHourFrame(TfrHoras *frame, const TTiempoProxHora &hour)
{
    FillHourFrameTexts(frame, HourTexts(hour));
}

void TForm1::FillHourFrameTexts(TfrHoras *frame, const THourTexts &texts)
{
    SetOneLineText(frame->lblNuves, texts.description,
                   frame->lblTemp->x() - GapBeforeTemperature - frame->lblNuves->x());
    SetLabelText(frame->lblTemp, texts.temperature);
    AccessibleNames::NameTemperature(frame->lblTemp, texts.hasData);
    SetLabelText(frame->lblTempMin, texts.minimum);
    SetLabelText(frame->lblTempMax, texts.maximum);
    AccessibleNames::NameTemperatureRange(frame->lblTempMin, frame->lblTempMax, texts.hasData);
    SetLabelText(frame->lblDia, texts.day);
    SetLabelText(frame->lblHora, texts.hour);
    // The icon last: one that cannot be shown leaves the step's texts whole, without an icon.
    const auto name = qScopeGuard([&] { AccessibleNames::NameHourFrame(frame, frame->imgTiempo, texts); });
    if (texts.hasData)
        ShowWeatherIcon(texts.iconCode, frame->imgTiempo);
    else
        frame->imgTiempo->clear();
}

void TForm1::ShowWeatherIcon(const QString &code, QLabel *image)
{
    auto icon = FViewIcons.constFind(code);
    if (icon == FViewIcons.constEnd()) {
        QImage picture;
        try {
            picture = FIconCache.Load(code);
        } catch (...) {
            // No icon at all rather than the one an earlier reading showed.
            image->clear();
            throw;
        }
        icon = FViewIcons.insert(code, QPixmap::fromImage(picture));
    }
    image->setPixmap(*icon);
    image->adjustSize();
}

void TForm1::DownloadFile(const QString &address, const QString &filePath, QString *notKept)
{
    ::DownloadFile(address, filePath, THttpClientOptions::ForIconDownload(FSettings), notKept);
}

void TForm1::DownloadFiles(QList<TIconDownload> &downloads)
{
    ::DownloadFiles(downloads, THttpClientOptions::ForIconDownload(FSettings));
}

void TForm1::FetchHourIconsAhead(const TTiempoProxHoras &hours, QStringList codes)
{
    const qsizetype steps = ShownHourCount(hours);
    for (qsizetype i = 0; i < steps; ++i)
        if (HourHasData(hours, i))
            codes.append(hours.TiempoHora[i].weather.icon);
    FIconCache.FetchAhead(codes);
}

void TForm1::AdaptTemperatureAxis()
{
    FTemperatureChart->AdaptAxes();
}
