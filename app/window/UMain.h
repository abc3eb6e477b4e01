#pragma once

#include "app/commands/CommandRunner.h"
#include "app/commands/ForecastAhead.h"
#include "app/dialogs/MutableDialogs.h"
#include "app/dialogs/ServiceKeyPrompt.h"
#include "app/hours/HourFrameList.h"
#include "app/views/AnswerState.h"
#include "app/views/CityListView.h"
#include "app/views/HoursView.h"
#include "app/views/PanelView.h"
#include "app/window/LabelFitter.h"
#include "app/window/ViewIcons.h"
#include "app/window/ViewsUndo.h"
#include "service/HttpClient.h"
#include "service/IconCache.h"
#include "service/Settings.h"
#include "service/WeatherRequests.h"
#include "weather/Readers.h"
#include "weather/UTWeatherClass.h"

#include <QHash>
#include <QList>
#include <QPair>
#include <QPixmap>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

class IDialogs;
class TAnswerMemo;
class TBlockedCloseWatch;
class QLabel;
class QLineSeries;
class TJsonDocument;
class TSkinScope;
class TStyleManager;
class TTemperatureChart;
class TWindowScroller;
class TfrHoras;
struct THourTexts;
namespace Ui {
class Form1;
}

// The program's one window: five weather commands, the current conditions panel, the hour
// frames with their chart, the raw answer and the city list, and the skin box.
class TForm1 : public QWidget {
    Q_OBJECT

public:
    TForm1(const TServiceSettings &settings, IDialogs &dialogs, TStyleManager &styles,
           const QString &iconFolder, QWidget *parent = nullptr);
    ~TForm1() override;

    // The latest answer text and its parse, which no control shows as they are.
    QString LastResponse() const { return QString::fromUtf8(FAnswer.FResponse); }
    const TJsonDocument *ParsedAnswer() const { return FAnswer.objResp.get(); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    // Event handlers.
    void FormCreate();
    void FormShow();
    void btnBuscarCiudadClick();
    void Button2Click();
    void Button1Click();
    void Button3Click();
    void btnProxHorasClick();
    void edtCiudadKeyDown(int key, Qt::KeyboardModifiers shift);
    void pcResultChange();
    void lbCiudadesKeyDown(int key, Qt::KeyboardModifiers shift);
    void cbxVclStylesChange();

    // Requests and readers.
    void RunWeatherRequest(TWeatherRequest kind, const QString &text, const QString &lon = {});
    THttpClient &IdHTTP();
    QString MemoText();
    const TJsonValue *ParsedRoot() const;
    bool ReadCurrentWeather(TTiempoStruct &record);
    bool ReadCityWeather(TTiempoStruct &record);
    bool ReadCityList(TListaCiudades &record);
    bool ReadNextHours(TTiempoProxHoras &record);
    // A read that runs out of memory leaves a fresh record and says so in the failure box.
    template <class TRecord, class TRead>
    bool ReadingInMemory(TRecord &record, const TRead &read);

    // Views. The window keeps the value each view shows (FPanel, FHours, FCities). The view of a
    // reading makes it into such a value as it draws it, icons fetched through the cache; the
    // view of a value draws one kept before, with the pictures it holds.
    void ShowCurrentWeather(const TTiempoStruct &weather);
    void ShowPanel(const TPanelView &panel);
    void ShowPanelTexts(const TCurrentWeatherTexts &texts, bool design);
    void ShowCityList(const TListaCiudades &cities);
    void ShowCities(const TCityListView &cities);
    // Reachable through the meta-object system too: the benchmarks time the view on its own.
    Q_INVOKABLE void ShowNextHours(const TTiempoProxHoras &hours);
    // The frames freed and made anew, as a forecast makes them.
    void ShowHours(const THoursView &hours);
    // The step's texts and its icon, added to FHours.
    void FillHourFrame(TfrHoras *frame, const TTiempoProxHora &hour);
    void ShowHourFrame(TfrHoras *frame, const THoursView::TFrame &shown);
    void FillHourFrameTexts(TfrHoras *frame, const THourTexts &texts);
    // Shows the icon through the icon cache and gives back the picture shown.
    QPixmap ShowWeatherIcon(const QString &code, QLabel *image);
    // The icon cache's download: a fresh client of its own for the one GET, every failure
    // silent; `notKept` (when given) receives why a body that came was not kept.
    void DownloadFile(const QString &address, const QString &filePath, QString *notKept = nullptr);
    void AdaptTemperatureAxis();

    // Plumbing.
    void SetUpFonts();
    void FitLabelsToTexts();
    void SetUpChart();
    void BindEvents();
    // The page made active by the program. While a command runs, it is brought to the front when
    // the window next handles events, shows a box or ends the command: a command that shows one
    // page and then another before anything is painted switches pages once, or not at all.
    void SetActivePage(int index);
    void ShowActivePage();
    void RunHandler(const std::function<void()> &handler);
    // The views a command starts with, and showing them again when it is given up.
    TViewsUndo::TViews ViewsNow() const;
    void ShowAgain(TViewsUndo &undo);

    std::unique_ptr<Ui::Form1> ui;
    // The skin's style sheet, given part by part: the holders of the hour frames keep out of it.
    std::unique_ptr<TSkinScope> FSkinScope;
    TServiceSettings FSettings;
    // One command at a time; the window paints while it waits for the network.
    TCommandRunner FCommands;
    TMutableDialogs FDialogs;
    // A close asked for while a box is up, which Qt would drop: the window closes after the box.
    std::unique_ptr<TBlockedCloseWatch> FCloseWatch;
    // Asks for the service key before a request to the live service when one is due.
    TServiceKeyPrompt FKeyPrompt;
    TStyleManager &FStyles;
    TIconCache FIconCache;
    TLabelFitter FLabelFitter;
    // The window's HTTP client, made at the first request (IdHTTP()): nothing of libcurl is set
    // up while the window opens.
    std::unique_ptr<THttpClient> FIdHTTP;
    bool FFollowRedirects = true;

    // What the views show now; the panel starts with the design's texts.
    TAnswerState FAnswer;
    TPanelView FPanel = TPanelView::Design();
    THoursView FHours;
    TCityListView FCities;
    // The memo's text, made when it is looked at.
    TAnswerMemo *FAnswerMemo = nullptr;
    THourFrameList FrameHorasList;
    // The page SetActivePage made active and not yet brought to the front, or -1.
    int FPendingPage = -1;

    std::unique_ptr<TTemperatureChart> FTemperatureChart;
    // The icons of the view being filled, each code decoded once and its picture shared.
    TViewIcons FViewIcons{FIconCache};
    // The forecast that the city data command sends with its city search.
    TForecastAhead FForecastAhead;
    // What the running command started with, to show again if it is given up; none outside one.
    TViewsUndo *FUndo = nullptr;
    // A large answer came or went during the running command.
    bool FLargeAnswerSeen = false;
    // "Sin datos de las próximas horas" in the hour list, made when first needed.
    QLabel *FNoHoursNotice = nullptr;

    QLineSeries *Series1 = nullptr;

    // The controls shown in the window's font (SetUpFonts).
    QList<QObject *> FWindowFontControls;
    // Scrolls the controls below the designed size; owned by the window.
    TWindowScroller *FScroller = nullptr;
    // Distances to the right edge of the controls anchored "top, right".
    int FStyleLabelRightGap = 0;
    int FStyleBoxRightGap = 0;
    // Set while the program itself changes the page or the skin box.
    bool FProgramChange = false;
};
