#include "app/dialogs/KeyDialog.h"

#include "app/looks/FocusMarkStyle.h"
#include "app/looks/WindowFonts.h"
#include "service/ServiceKeyFile.h"
#include "ui_KeyDialog.h"

#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QScreen>

#include <algorithm>

namespace {

// The width the dialog's texts are laid out at where the screen has room, in average characters.
constexpr int ReadableWidth = 76;

} // namespace

TKeyDialog::TKeyDialog(TServiceKeyQuestion question, QWidget *parent)
    : QDialog(parent), FQuestion(std::move(question)), ui(std::make_unique<Ui::KeyDialog>())
{
    ui->setupUi(this);

    ui->lblMotivo->setText(FQuestion.reason == TServiceKeyQuestion::TReason::KeyRefused
                               ? QStringLiteral("El servicio no ha aceptado la clave que tiene Brisora.")
                               : QStringLiteral("Brisora a\u00FAn no tiene ninguna clave."));
    ui->lblDestino->setText(
        FQuestion.keyFromEnvironment
            ? QStringLiteral("La clave en uso viene de la variable de entorno BRISORA_SERVICE_KEY. La que escriba "
                             "aqu\u00ED servir\u00E1 hasta que cierre Brisora y no se guardar\u00E1 en ning\u00FAn archivo.")
        : FQuestion.configFile.isEmpty()
            ? QStringLiteral("No hay carpeta de configuraci\u00F3n (ni HOME ni XDG_CONFIG_HOME dan una ruta absoluta): "
                             "la clave que escriba aqu\u00ED servir\u00E1 solo hasta que cierre Brisora y no se "
                             "guardar\u00E1 en ning\u00FAn archivo.")
            : QStringLiteral("\u00ABGuardar\u00BB la guarda en %1, un archivo que solo usted puede leer.")
                  .arg(QDir::toNativeSeparators(FQuestion.configFile)));

    // Marks that stand out on the check box and the buttons in every look.
    auto *marks = new TFocusMarkStyle;
    marks->setParent(this);
    for (QWidget *control : {static_cast<QWidget *>(ui->chkMostrar), static_cast<QWidget *>(ui->btnGuardar),
                             static_cast<QWidget *>(ui->btnCancelar)})
        control->setStyle(marks);
    connect(ui->chkMostrar, &QCheckBox::toggled, this, [this](bool shown) {
        ui->edtClave->setEchoMode(shown ? QLineEdit::Normal : QLineEdit::Password);
    });
    // A refusal is about the text it refused: a changed text has not been judged yet.
    connect(ui->edtClave, &QLineEdit::textChanged, this, &TKeyDialog::HideProblem);
    // Guardar closes the dialog only once the key is kept.
    connect(ui->btnGuardar, &QPushButton::clicked, this, &TKeyDialog::Save);
    connect(ui->btnCancelar, &QPushButton::clicked, this, &QDialog::reject);

    // The program's font on every part, as on its boxes: under a skin's style sheet a font set on
    // the dialog alone would not reach them.
    const QFont font = WindowFonts::Window();
    setFont(font);
    for (QWidget *part : findChildren<QWidget *>())
        part->setFont(font);
    QFont bold = font;
    bold.setBold(true);
    ui->lblMotivo->setFont(bold);
    ui->lblAviso->setFont(bold);

    if (!FQuestion.fileProblem.isEmpty())
        ShowProblem(FQuestion.fileProblem);
    FitToTexts();
    ui->edtClave->setFocus();
}

TKeyDialog::~TKeyDialog() = default;

std::optional<QString> TKeyDialog::Ask()
{
    FKey.reset();
    exec();
    ui->edtClave->clear();
    return FKey;
}

void TKeyDialog::keyPressEvent(QKeyEvent *event)
{
    // An Enter held down since the city box opened the dialog repeats into it: only a press of
    // its own is Guardar.
    if (event->isAutoRepeat() && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TKeyDialog::showEvent(QShowEvent *event)
{
    // The screen is known for certain once the dialog is placed on it.
    FitToTexts();
    QDialog::showEvent(event);
}

void TKeyDialog::Save()
{
    const std::optional<QString> key = ServiceKeyFromText(ui->edtClave->text());
    if (!key) {
        ShowProblem(ui->edtClave->text().trimmed().isEmpty()
                        ? QStringLiteral("Escriba o pegue la clave.")
                        : QStringLiteral("Una clave son 32 caracteres hexadecimales: cifras del 0 al 9 y letras de "
                                         "la \u00ABa\u00BB a la \u00ABf\u00BB."));
        ui->edtClave->setFocus();
        return;
    }
    const QString problem = FQuestion.keep ? FQuestion.keep(*key) : QString();
    if (!problem.isEmpty()) {
        ShowProblem(problem);
        ui->edtClave->setFocus();
        return;
    }
    FKey = key;
    accept();
}

void TKeyDialog::ShowProblem(const QString &text)
{
    ui->lblAviso->setText(text);
    ui->lblAviso->show();
    ui->edtClave->setAccessibleDescription(text);
    FitToTexts();
}

void TKeyDialog::HideProblem()
{
    // What the file says about itself (a folder at its path, a file Brisora cannot read) holds
    // whatever is typed: it comes back in place of a refusal.
    if (!FQuestion.fileProblem.isEmpty()) {
        if (ui->lblAviso->text() != FQuestion.fileProblem)
            ShowProblem(FQuestion.fileProblem);
        return;
    }
    if (ui->lblAviso->isHidden())
        return;
    ui->lblAviso->hide();
    ui->lblAviso->clear();
    ui->edtClave->setAccessibleDescription(QString());
    FitToTexts();
}

void TKeyDialog::FitToTexts()
{
    // A readable width where the screen has room, no wider than the screen's free area less the
    // window frame; the height the wrapped texts need at that width, within the screen's height.
    const QScreen *shownOn = screen() ? screen() : QGuiApplication::primaryScreen();
    const QRect free = shownOn ? shownOn->availableGeometry() : QRect(0, 0, 4096, 4096);
    const int frame = 2 * fontMetrics().height();
    layout()->activate();
    const int least = layout()->minimumSize().width();
    const int width = std::max(least, std::min(fontMetrics().averageCharWidth() * ReadableWidth, free.width() - frame));
    const int height = std::min(heightForWidth(width), free.height() - frame);
    setFixedSize(width, std::max(height, layout()->minimumSize().height()));
}
