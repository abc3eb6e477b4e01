/*
 * Asks the user for the service key and hands it back once it is accepted. The constructor builds
 * the texts from the question and fixes the width; Ask() then runs the dialog, and Save() checks
 * what was typed, calls keep() and leaves the key in FKey for Ask() to return. A malformed key or
 * a refusal from keep() goes to ShowProblem(), which shows the reason and has FitToTexts() adapt
 * the height, with the dialog still open.
 */
#include "app/KeyDialog.h"

#include "app/WindowFonts.h"
#include "service/ServiceKeyFile.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// What a pasted key may bring around it; a key itself has 32 characters.
constexpr int MaxTypedLength = 256;

QLabel *WrappedLabel(const QString &name, const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setWordWrap(true);
    // Paths and messages from keep() are shown as written: with Qt's automatic format, text that
    // looks like markup would be rendered as such.
    label->setTextFormat(Qt::PlainText);
    return label;
}

} // namespace

TKeyDialog::TKeyDialog(TServiceKeyQuestion question, QWidget *parent)
    : QDialog(parent), FQuestion(std::move(question))
{
    setObjectName(QStringLiteral("KeyDialog"));
    setWindowTitle(QStringLiteral("Clave del servicio"));
    setModal(true);

    auto *lblExplicacion = new QLabel(this);
    lblExplicacion->setObjectName(QStringLiteral("lblExplicacion"));
    lblExplicacion->setWordWrap(true);
    lblExplicacion->setTextFormat(Qt::RichText);
    lblExplicacion->setOpenExternalLinks(true);
    lblExplicacion->setText(QStringLiteral(
        "Brisora pide el tiempo a OpenWeatherMap, que solo contesta a quien le da una clave propia (API key). "
        "Puede conseguir una gratis: cree una cuenta en "
        "<a href=\"https://home.openweathermap.org/api_keys\">openweathermap.org</a> y abra \u00ABMy API keys\u00BB. "
        "Una clave nueva puede tardar un rato en empezar a funcionar."));

    lblMotivo = WrappedLabel(QStringLiteral("lblMotivo"),
                             FQuestion.reason == TServiceKeyQuestion::TReason::KeyRefused
                                 ? QStringLiteral("El servicio no ha aceptado la clave que tiene Brisora.")
                                 : QStringLiteral("Brisora a\u00FAn no tiene ninguna clave."),
                             this);
    QFont bold = WindowFonts::Window();
    bold.setBold(true);

    // The environment case comes first, so it wins even when a configuration file is named: a key
    // typed then is announced as serving for this run only.
    lblDestino = WrappedLabel(
        QStringLiteral("lblDestino"),
        FQuestion.keyFromEnvironment
            ? QStringLiteral("La clave en uso viene de la variable de entorno BRISORA_SERVICE_KEY. La que escriba "
                             "aqu\u00ED servir\u00E1 hasta que cierre Brisora y no se guardar\u00E1 en ning\u00FAn archivo.")
        : FQuestion.configFile.isEmpty()
            ? QStringLiteral("No hay carpeta de configuraci\u00F3n (ni HOME ni XDG_CONFIG_HOME dan una ruta absoluta): "
                             "la clave que escriba aqu\u00ED servir\u00E1 solo hasta que cierre Brisora y no se "
                             "guardar\u00E1 en ning\u00FAn archivo.")
            : QStringLiteral("\u00ABGuardar\u00BB la guarda en %1, un archivo que solo usted puede leer.")
                  .arg(QDir::toNativeSeparators(FQuestion.configFile)),
        this);

    auto *lblClave = new QLabel(QStringLiteral("&Clave:"), this);
    lblClave->setObjectName(QStringLiteral("lblClave"));
    edtClave = new QLineEdit(this);
    edtClave->setObjectName(QStringLiteral("edtClave"));
    edtClave->setEchoMode(QLineEdit::Password);
    edtClave->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText
                                  | Qt::ImhNoAutoUppercase);
    // QLineEdit cuts a paste at this length. With a limit of exactly 32, a key pasted after two
    // spaces would lose its last two characters.
    edtClave->setMaxLength(MaxTypedLength);
    edtClave->setAccessibleName(QStringLiteral("Clave del servicio"));
    // The buddy makes the label's mnemonic, Alt+C, move the focus to the field.
    lblClave->setBuddy(edtClave);

    chkMostrar = new QCheckBox(QStringLiteral("&Mostrar lo escrito"), this);
    chkMostrar->setObjectName(QStringLiteral("chkMostrar"));
    connect(chkMostrar, &QCheckBox::toggled, this, [this](bool shown) {
        edtClave->setEchoMode(shown ? QLineEdit::Normal : QLineEdit::Password);
    });

    lblAviso = WrappedLabel(QStringLiteral("lblAviso"), QString(), this);
    lblAviso->hide();

    auto *buttons = new QDialogButtonBox(this);
    btnGuardar = buttons->addButton(QStringLiteral("&Guardar"), QDialogButtonBox::AcceptRole);
    btnGuardar->setObjectName(QStringLiteral("btnGuardar"));
    // QDialog clicks the default button on Enter, so Enter in the field runs Save().
    btnGuardar->setDefault(true);
    btnCancelar = buttons->addButton(QStringLiteral("Cancelar"), QDialogButtonBox::RejectRole);
    btnCancelar->setObjectName(QStringLiteral("btnCancelar"));
    // Guardar closes the dialog only once the key is kept.
    connect(btnGuardar, &QPushButton::clicked, this, &TKeyDialog::Save);
    // Cancelling does not touch FKey, which Ask() has emptied, so the caller gets nothing.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *field = new QHBoxLayout;
    field->addWidget(lblClave);
    field->addWidget(edtClave, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(lblExplicacion);
    layout->addWidget(lblMotivo);
    layout->addWidget(lblDestino);
    layout->addLayout(field);
    layout->addWidget(chkMostrar);
    layout->addWidget(lblAviso);
    layout->addWidget(buttons);

    // The program's font on every part, as on its boxes: under a skin's style sheet a font set on
    // the dialog alone would not reach them.
    const QFont font = WindowFonts::Window();
    setFont(font);
    for (QWidget *part : findChildren<QWidget *>())
        part->setFont(font);
    // Only after the loop above, which would otherwise replace the bold font with the plain one.
    lblMotivo->setFont(bold);
    lblAviso->setFont(bold);
    // The dialog takes the height its wrapped texts need at its width, also when a message appears.
    layout->setSizeConstraint(QLayout::SetNoConstraint);
    // Measured once the fonts are set, since both values depend on them. With an average character
    // of 6 pixels the first is 456; a layout hint of 430 leaves 456, one of 500 gives 500.
    // FitToTexts() needs this width, so it must not run earlier.
    FWidth = std::max(fontMetrics().averageCharWidth() * 76, layout->sizeHint().width());

    // A problem known beforehand is shown from the start. ShowProblem() fits the size itself; the
    // call below does it when there is no problem.
    if (!FQuestion.fileProblem.isEmpty())
        ShowProblem(FQuestion.fileProblem);
    FitToTexts();
    edtClave->setFocus();
}

TKeyDialog::~TKeyDialog() = default;

// Drops the result of an earlier run first, so that a cancelled dialog cannot return an old key.
// exec() blocks until the dialog closes; the field is then cleared so that the typed key does not
// stay in it, which leaves the copy in FKey untouched.
std::optional<QString> TKeyDialog::Ask()
{
    FKey.reset();
    exec();
    edtClave->clear();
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

void TKeyDialog::Save()
{
    const std::optional<QString> key = ServiceKeyFromText(edtClave->text());
    if (!key) {
        // A field with nothing but white space is told apart from a malformed key, so the user is
        // asked to type one rather than told its format.
        ShowProblem(edtClave->text().trimmed().isEmpty()
                        ? QStringLiteral("Escriba o pegue la clave.")
                        : QStringLiteral("Una clave son 32 caracteres hexadecimales: cifras del 0 al 9 y letras de "
                                         "la \u00ABa\u00BB a la \u00ABf\u00BB."));
        edtClave->setFocus();
        return;
    }
    // Calling an empty std::function would throw, so a question without keep() counts as kept and
    // the key is simply returned.
    const QString problem = FQuestion.keep ? FQuestion.keep(*key) : QString();
    if (!problem.isEmpty()) {
        ShowProblem(problem);
        edtClave->setFocus();
        return;
    }
    // Set only after keep() has succeeded and before accept(), which ends the exec() in Ask().
    FKey = key;
    accept();
}

void TKeyDialog::ShowProblem(const QString &text)
{
    lblAviso->setText(text);
    lblAviso->show();
    // The field has the focus while the message appears elsewhere, so its description repeats the
    // reason for assistive technology.
    edtClave->setAccessibleDescription(text);
    FitToTexts();
}

void TKeyDialog::FitToTexts()
{
    // Showing or changing a label only marks the layout as outdated. Activating it first makes the
    // height below count the present texts, wrapped at FWidth.
    layout()->activate();
    // A fixed size replaces the earlier one, so the dialog can grow for a long message and shrink
    // again for a shorter one, while its width stays the same.
    setFixedSize(FWidth, heightForWidth(FWidth));
}
