#include "app/window/UMain.h"
#include "ui_UMain.h"

#include "app/access/AccessibleNames.h"
#include "app/access/AccessibleParts.h"
#include "app/commands/BlockedCloseWatch.h"
#include "app/commands/BusyCursor.h"
#include "app/commands/GiveUpWhole.h"
#include "app/dialogs/Dialogs.h"
#include "app/hours/FrameHoras.h"
#include "app/hours/HourFrameList.h"
#include "app/hours/NoHoursNotice.h"
#include "app/hours/TemperatureChart.h"
#include "app/looks/StyleManager.h"
#include "app/looks/TabFocusMark.h"
#include "app/looks/WhitePanels.h"
#include "app/looks/WindowFonts.h"
#include "app/texts/ViewTexts.h"
#include "app/window/AnswerMemo.h"
#include "app/window/BrisoraApplication.h"
#include "app/window/CityList.h"
#include "app/window/FormFonts.h"
#include "app/window/PagePicture.h"
#include "app/window/ShowAtOnce.h"
#include "app/window/SkinScope.h"
#include "app/window/ViewDrawing.h"
#include "app/window/WindowRules.h"
#include "app/window/WindowScroller.h"
#include "weather/Json.h"
#include "weather/Readers.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QLineSeries>
#include <QListWidget>
#include <QScopeGuard>
#include <QScopedValueRollback>
#include <QShortcutEvent>
#include <QShowEvent>
#include <QTabBar>
#include <optional>
#include <utility>

namespace {

// An answer of this many characters or more leaves, once it and its parse are replaced, far more
// freed memory in the heap than the C library gives back on its own: the heap's free pages in the
// middle stay resident until something reuses them.
constexpr qsizetype LargeAnswerLength = 1024 * 1024;

} // namespace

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
      FKeyPrompt(FDialogs, TServiceSettings::ConfigFilePath()),
      FStyles(styles),
      FIconCache(
          iconFolder, settings,
          [this](const QString &address, const QString &filePath, QString *notKept) {
              DownloadFile(address, filePath, notKept);
          },
          [this](QList<TIconDownload> &downloads) {
              ::DownloadFiles(downloads, THttpClientOptions::ForIconDownload(FSettings));
          }),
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
    // Given before the skin, each part gets its own sheet once.
    FSkinScope->SetOwnStyleSheet(ui->pnlDatos, PanelStyleSheet());
    FSkinScope->SetOwnStyleSheet(ui->Panel1, ChartPanelStyleSheet());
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

    // The controls without a caption of their own are named, and the skin box labelled, in the
    // form; the names that follow what a control shows are given as it shows it.
    AccessibleParts::Install();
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
    FWindowFontControls = SetUpFormFonts(*ui, this);
    // eventFilter gives them the window's font again after a change of skin.
    for (QObject *control : std::as_const(FWindowFontControls))
        control->installEventFilter(this);
}

void TForm1::FitLabelsToTexts()
{
    ensurePolished();
    // The panel's labels take the sizes of the design's texts, the value the window starts with.
    ShowPanel(FPanel);
    // Right-aligned: it grows to the left.
    ui->lblVclStyle->adjustSize();
    ui->lblVclStyle->move(RightAnchoredLeft(width(), FStyleLabelRightGap, ui->lblVclStyle->width()), ui->lblVclStyle->y());
}

void TForm1::SetUpChart()
{
    FTemperatureChart = std::make_unique<TTemperatureChart>(ui->Chart1);
    Series1 = FTemperatureChart->Series();
    ui->Chart1->setFocusPolicy(Qt::NoFocus);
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
        auto undo = std::make_optional<TViewsUndo>(ViewsNow(), *FAnswerMemo);
        const QScopedValueRollback undoing(FUndo, &*undo);
        const auto forget = qScopeGuard([this, &undo] {
            // What was kept goes first: a large answer it held is then free too.
            undo.reset();
            if (std::exchange(FLargeAnswerSeen, false))
                GiveBackFreeHeap();
        });
        RunReportingFailures(FDialogs, [this, &handler, &undo] {
            // The whole command ends, and the window shows again what it showed before it.
            RunGivingUpWhole(
                handler, [this, &undo] { ShowAgain(*undo); },
                [this](const QString &cancelled) { FDialogs.ShowError(QStringLiteral("Error:") + cancelled); });
        });
    });
}

TViewsUndo::TViews TForm1::ViewsNow() const
{
    return {ui->pcResult->currentIndex(), ui->lbCiudades->currentRow(), FPanel, FHours, FCities, FAnswer};
}

// Only the views the command changed are drawn again, each through its own Show… code.
void TForm1::ShowAgain(TViewsUndo &undo)
{
    const TViewsUndo::TViews kept = undo.Undo(FAnswer);
    if (kept.panel != FPanel)
        ShowPanel(kept.panel);
    if (kept.hours != FHours)
        ShowHours(kept.hours);
    if (kept.cities != FCities) {
        ShowCities(kept.cities);
        ui->lbCiudades->setCurrentRow(kept.cityRow);
    }
    SetActivePage(kept.page);
    ShowActivePage();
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
    // Both requests go out at once; whatever ends the command first gives up the forecast not
    // taken up.
    const auto giveUp = qScopeGuard([this] {
        FForecastAhead.GiveUp(FIdHTTP.get());
        FIconCache.ForgetFetchedAhead();
    });
    if (std::optional<QString> key = FKeyPrompt.BeforeRequest(FSettings))
        FSettings.serviceKey = std::move(*key);
    FForecastAhead.Send(IdHTTP(), BuildRequestAddress(TWeatherRequest::CityData, ui->edtCiudad->text(), {}, FSettings).address,
                        BuildRequestAddress(TWeatherRequest::NextHours, ui->edtCiudad->text(), {}, FSettings).address);
    RunWeatherRequest(TWeatherRequest::CityData, ui->edtCiudad->text());
    ReadCityWeather(weather);
    // With the forecast already in, the panel's icon and the frames' come side by side; a forecast
    // still on its way is waited for with the panel on screen.
    if (const auto hours = FForecastAhead.TakeInIfArrived(IdHTTP(), QString::fromUtf8(FAnswer.FResponse)))
        FIconCache.FetchAhead(QStringList{CurrentWeatherTexts(weather).iconCode} + HourIconCodes(*hours));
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
    if (std::optional<QString> key = FKeyPrompt.BeforeRequest(FSettings))
        FSettings.serviceKey = std::move(*key);
    // A fetch given up ends the command here (ETransferCancelled), before anything is stored.
    const TRequestAddress request = BuildRequestAddress(kind, text, lon, FSettings);
    std::optional<TRequestResult> ahead = FForecastAhead.Take(request.address);
    // A failed fetch leaves FResponse as it is.
    TRequestResult result = ahead ? std::move(*ahead) : FetchRequest(IdHTTP(), request.address, {});
    FKeyPrompt.AfterRequest(request, result.failedStatus);
    // The command gives the memory of a large answer back when it ends: this one's work, or the
    // one it replaces freed.
    FLargeAnswerSeen = FLargeAnswerSeen || FAnswer.FResponse.size() >= LargeAnswerLength || result.answer.size() >= LargeAnswerLength;
    if (result.failure)
        FDialogs.ShowError(QStringLiteral("Error:") + *result.failure);
    TakeRequestAnswer(FAnswer, result, [this] {
        // What the command started with keeps the text only, parsed again should it be given up.
        if (FUndo)
            FUndo->LetGoOfDocument();
    });
    if (result.outOfMemory)
        FDialogs.ShowFailure(ProgramTitle(), *result.outOfMemory);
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
        return FAnswer.objResp ? ReadableTextOf({}, FAnswer.objResp.get())
                               : GetReadableJSON(QString::fromUtf8(FAnswer.FResponse));
    } catch (const std::bad_alloc &) {
        // The memo stays empty; it asks for its text once.
        FDialogs.ShowFailure(ProgramTitle(), ReadableTextOutOfMemoryText(FAnswer.FResponse.size()));
        return {};
    }
}

const TJsonValue *TForm1::ParsedRoot() const
{
    return FAnswer.objResp ? FAnswer.objResp->Root() : nullptr;
}

template <class TRecord, class TRead>
bool TForm1::ReadingInMemory(TRecord &record, const TRead &read)
{
    return ReadInMemory(record, read, [this] {
        FDialogs.ShowFailure(ProgramTitle(), ReadingOutOfMemoryText(FAnswer.FResponse.size()));
    });
}

bool TForm1::ReadCurrentWeather(TTiempoStruct &record)
{
    return ReadingInMemory(record, [&] { return ::ReadCurrentWeather(ParsedRoot(), record, FAnswer.errCode, FAnswer.errMsg); });
}

bool TForm1::ReadCityWeather(TTiempoStruct &record)
{
    return ReadingInMemory(record, [&] {
        return ::ReadCityWeather(
            ParsedRoot(), record, FAnswer.errCode, FAnswer.errMsg, [this](const QString &text) { FDialogs.ShowWarning(text); });
    });
}

bool TForm1::ReadCityList(TListaCiudades &record)
{
    return ReadingInMemory(record, [&] { return ::ReadCityList(ParsedRoot(), record, FAnswer.errCode, FAnswer.errMsg); });
}

bool TForm1::ReadNextHours(TTiempoProxHoras &record)
{
    return ReadingInMemory(record, [&] {
        return ::ReadNextHours(
            ParsedRoot(), record, FAnswer.errCode, FAnswer.errMsg, [this](const QString &text) { FDialogs.ShowWarning(text); });
    });
}

// ---- Views ----------------------------------------------------------------------------------

void TForm1::ShowCurrentWeather(const TTiempoStruct &weather)
{
    const auto forgetIcons = qScopeGuard([this] { FViewIcons.Clear(); });
    FPanel = {CurrentWeatherTexts(weather), {}};
    ShowPanelTexts(FPanel.texts, false);
    // The icon last: one that cannot be shown leaves the whole reading on the panel, without an
    // icon, rather than part of it beside the earlier reading's sentences.
    const auto nameIcon = qScopeGuard([this] { AccessibleNames::NameWeatherIcon(ui->imgTiempo, FPanel.texts.description); });
    if (FPanel.texts.hasCondition)
        FPanel.icon = ShowWeatherIcon(FPanel.texts.iconCode, ui->imgTiempo);
    else
        ui->imgTiempo->clear();
}

void TForm1::ShowPanel(const TPanelView &panel)
{
    FPanel = panel;
    ShowPanelTexts(panel.texts, panel.design);
    DrawIcon(ui->imgTiempo, panel.icon);
    AccessibleNames::NameWeatherIcon(ui->imgTiempo, panel.texts.description);
}

void TForm1::ShowPanelTexts(const TCurrentWeatherTexts &texts, bool design)
{
    DrawPanelTexts(FLabelFitter,
                   {ui->lblCiudad, ui->lblTemp, ui->lblTempMin, ui->lblTempMax, ui->lblNuves, ui->lblHumedad,
                    ui->lblPresure, ui->lblViento},
                   texts, design);
}

void TForm1::ShowCityList(const TListaCiudades &cities)
{
    TCityListView shown{CityListItems(cities)};
    // A failed or empty search says so in the empty list.
    shown.notice = shown.cities.isEmpty();
    ShowCities(shown);
    SetActivePage(PageCities);
    // No current item either: the first arrow key selects the first city.
    ui->lbCiudades->setCurrentIndex(QModelIndex());
    ui->lbCiudades->setFocus();
}

void TForm1::ShowCities(const TCityListView &cities)
{
    FCities = cities;
    ui->lbCiudades->clear();
    ui->lbCiudades->addItems(cities.cities);
    ui->lbCiudades->ShowNotice(cities.notice);
}

void TForm1::ShowNextHours(const TTiempoProxHoras &hours)
{
    const auto forgetIcons = qScopeGuard([this] { FViewIcons.Clear(); });
    QWidget *list = ui->sbHorasContent;
    // The new frames are made in the hidden list and shown with it at once. Added to a shown
    // list, each frame would be shown on its own later and lay the whole list out again. While
    // icons are downloaded for them, the page shows an empty list.
    FreeHourFrames(ui->sbHorasContent, FrameHorasList);
    FHours = {};
    // Hidden while its repaints were held, the list marked nothing: its area is marked here, so
    // that a wait for icons shows the empty list rather than the old frames' picture. With no wait,
    // this is the area the new frames mark anyway.
    if (QWidget *under = list->parentWidget())
        under->update(list->geometry());
    // The points of the hours shown, given to the chart at once: the chart and its name are
    // worked out once rather than once per point. The chart takes them after the list is shown:
    // the chart's scene paints the window as soon as it has taken a change, and by then the
    // frames are to be in place, so that the window is painted once.
    const auto redraw = qScopeGuard([this, list] {
        ShowAtOnce(*list);
        Series1->replace(FHours.points);
        AdaptTemperatureAxis();
    });
    // The list is shown at once only on a page in front.
    SetActivePage(PageHours);
    ShowActivePage();
    const qsizetype steps = ShownHourCount(hours);
    FHours.noData = steps == 0;
    ShowNoHoursNotice(FNoHoursNotice, ui->sbHorasContent, FHours.noData);
    // The icons the frames need come side by side; the frames then take them from the cache.
    FIconCache.FetchAhead(HourIconCodes(hours));
    const auto forgetFetched = qScopeGuard([this] { FIconCache.ForgetFetchedAhead(); });
    for (qsizetype i = 0; i < steps; ++i) {
        const TTiempoProxHora &hour = hours.TiempoHora[i];
        TfrHoras *frame = AddHourFrame(ui->sbHorasContent, FrameHorasList);
        // A step the reader did not read whole says so, rather than showing zeros.
        if (!HourHasData(hours, i)) {
            FHours.frames.append({NoHourTexts(), {}});
            ShowHourFrame(frame, FHours.frames.constLast());
            continue;
        }
        FillHourFrame(frame, hour);
        FHours.points.append(QPointF(qreal(FHours.points.size()), hour.main.temp));
    }
}

// The frames are made anew, as a forecast makes them, with the pictures kept: nothing is fetched.
void TForm1::ShowHours(const THoursView &hours)
{
    FreeHourFrames(ui->sbHorasContent, FrameHorasList);
    FHours = hours;
    for (const THoursView::TFrame &shown : hours.frames)
        ShowHourFrame(AddHourFrame(ui->sbHorasContent, FrameHorasList), shown);
    ShowNoHoursNotice(FNoHoursNotice, ui->sbHorasContent, hours.noData);
    ShowAtOnce(*ui->sbHorasContent);
    Series1->replace(hours.points);
    AdaptTemperatureAxis();
}

void TForm1::FillHourFrame(TfrHoras *frame, const TTiempoProxHora &hour)
{
    THoursView::TFrame &shown = FHours.frames.emplaceBack(THoursView::TFrame{HourTexts(hour), {}});
    FillHourFrameTexts(frame, shown.texts);
    // The icon last: one that cannot be shown leaves the step's texts whole, without an icon.
    const auto name = qScopeGuard([&] { AccessibleNames::NameHourFrame(frame, frame->imgTiempo, shown.texts); });
    if (shown.texts.hasData)
        shown.icon = ShowWeatherIcon(shown.texts.iconCode, frame->imgTiempo);
}

void TForm1::ShowHourFrame(TfrHoras *frame, const THoursView::TFrame &shown)
{
    FillHourFrameTexts(frame, shown.texts);
    DrawIcon(frame->imgTiempo, shown.icon);
    AccessibleNames::NameHourFrame(frame, frame->imgTiempo, shown.texts);
}

void TForm1::FillHourFrameTexts(TfrHoras *frame, const THourTexts &texts)
{
    DrawHourFrameTexts(FLabelFitter, frame, texts);
}

QPixmap TForm1::ShowWeatherIcon(const QString &code, QLabel *image)
{
    QPixmap icon;
    try {
        icon = FViewIcons.Picture(code);
    } catch (...) {
        // No icon at all rather than the one an earlier reading showed.
        image->clear();
        throw;
    }
    DrawIcon(image, icon);
    return icon;
}

void TForm1::DownloadFile(const QString &address, const QString &filePath, QString *notKept)
{
    ::DownloadFile(address, filePath, THttpClientOptions::ForIconDownload(FSettings), notKept);
}

void TForm1::AdaptTemperatureAxis()
{
    FTemperatureChart->AdaptAxes();
}
