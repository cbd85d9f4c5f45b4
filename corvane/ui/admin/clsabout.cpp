/*
 * Shows an about dialog. The constructor builds and lays out all widgets with a fixed size and
 * leaves every translatable text to UebersetzeTexte. The two link labels are made clickable
 * through the dialog's event filter, which hands the address to the replaceable FOeffner. The
 * banner is widened to the dialog's width just before it is shown. ShowAbout runs the box modally
 * and discards it afterwards.
 */
#include "admin/clsabout.h"

#include "admin/hersteller.h"
#include "util/uebersetzung.h"
#include "util/utils.h"

#include <QDesktopServices>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace corvane {

namespace {

// Appended after the version in the title line.
constexpr char Artikelnummer[] = "40718263";

// Underline, blue text, a hand cursor and tab focus make a plain label look like a link and let
// the keyboard reach it.
void AlsLink(QLabel *label)
{
    QFont schrift = label->font();
    schrift.setUnderline(true);
    label->setFont(schrift);
    QPalette farben = label->palette();
    farben.setColor(QPalette::WindowText, Qt::blue);
    label->setPalette(farben);
    label->setCursor(Qt::PointingHandCursor);
    label->setFocusPolicy(Qt::TabFocus);
    label->setAlignment(Qt::AlignCenter);
}

} // namespace

QUrl TAboutBox::Webadresse() { return QUrl(QStringLiteral("https://") + QLatin1String(HerstellerWeb)); }

QUrl TAboutBox::Mailadresse() { return QUrl(QStringLiteral("mailto:") + QLatin1String(HerstellerMail)); }

// The default opener passes the address to the desktop; SetzeOeffner can replace it.
TAboutBox::TAboutBox(const QString &Settingsdatei, QWidget *eltern)
    : TGTForm<QDialog>(eltern)
    , FOeffner([](const QUrl &adresse) { return QDesktopServices::openUrl(adresse); })
{
    setObjectName(QStringLiteral("AboutBox"));

    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setAlignment(Qt::AlignCenter);
    // If the resource cannot be loaded, the image label is hidden so that it leaves no gap.
    FBanner.load(QStringLiteral(":/bilder/banner.png"));
    if (FBanner.isNull())
        Image1->hide();
    else
        Image1->setPixmap(FBanner);

    Softwareversion = new QLabel(this);
    Softwareversion->setObjectName(QStringLiteral("Softwareversion"));
    Softwareversion->setAlignment(Qt::AlignCenter);
    QFont gross = Softwareversion->font();
    gross.setBold(true);
    gross.setPointSizeF(gross.pointSizeF() * 1.6);
    Softwareversion->setFont(gross);

    Label1 = new QLabel(this);
    Label1->setAlignment(Qt::AlignCenter);
    // The web address is shown untranslated, so it is set only here; Label3 gets its text in
    // UebersetzeTexte because it carries a translated prefix.
    Label2 = new QLabel(QLatin1String(HerstellerWeb), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    AlsLink(Label2);
    Label3 = new QLabel(this);
    Label3->setObjectName(QStringLiteral("Label3"));
    AlsLink(Label3);
    // The dialog filters these labels' events, which is how clicks and keys on them open an
    // address.
    Label2->installEventFilter(this);
    Label3->installEventFilter(this);

    LabelSettings = new QLabel(this);
    Edit1 = new QLineEdit(Settingsdatei, this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setReadOnly(true);
    Edit1->setCursorPosition(0);
    QPalette knopffarbe = Edit1->palette();
    knopffarbe.setColor(QPalette::Base, knopffarbe.color(QPalette::Button));
    Edit1->setPalette(knopffarbe);
    // Wide enough for the path up to a limit; a longer one scrolls inside the field.
    const int zeichen = Edit1->fontMetrics().averageCharWidth();
    // The field fits the path plus two characters, but no fewer than 50 and no more than 100
    // average characters. With a 7-pixel average and a 700-pixel path, 714 is clamped to 700.
    Edit1->setMinimumWidth(std::clamp(Edit1->fontMetrics().horizontalAdvance(Settingsdatei) + 2 * zeichen,
                                      50 * zeichen, 100 * zeichen));
    // A mnemonic in the label's text moves focus to the read-only field.
    LabelSettings->setBuddy(Edit1);

    ButtonOk = new QPushButton(this);
    ButtonOk->setObjectName(QStringLiteral("ButtonOk"));
    ButtonOk->setDefault(true);
    connect(ButtonOk, &QPushButton::clicked, this, &QDialog::accept);

    auto *einstellungen = new QHBoxLayout;
    einstellungen->addWidget(LabelSettings);
    einstellungen->addWidget(Edit1, 1);
    auto *knoepfe = new QHBoxLayout;
    knoepfe->addStretch();
    knoepfe->addWidget(ButtonOk);
    knoepfe->addStretch();

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(Image1);
    layout->addSpacing(6);
    layout->addWidget(Softwareversion);
    layout->addWidget(Label1);
    layout->addSpacing(6);
    layout->addWidget(Label2);
    layout->addWidget(Label3);
    layout->addSpacing(6);
    layout->addLayout(einstellungen);
    layout->addLayout(knoepfe);
    // The dialog keeps the size its layout asks for and cannot be resized.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // Runs after every widget exists, because it sets texts on all of them.
    UebersetzeTexte();
}

// Modal: exec returns only once the box is closed, and the box is destroyed when the function
// ends.
void TAboutBox::ShowAbout(const QString &Settingsdatei, QWidget *eltern)
{
    TAboutBox box(Settingsdatei, eltern);
    box.exec();
}

void TAboutBox::UebersetzeTexte()
{
    setWindowTitle(Uebersetze("Info ueber"));
    Softwareversion->setText(Uebersetze("Corvane") + QLatin1Char(' ') + VersionAlsText() + QLatin1Char(' ') +
                             QLatin1String(Artikelnummer));
    Label1->setText(Uebersetze(HerstellerHinweis));
    Label3->setText(Uebersetze("Email:") + QLatin1Char(' ') + QLatin1String(HerstellerMail));
    LabelSettings->setText(Uebersetze("Settings:"));
    ButtonOk->setText(Uebersetze("OK"));
}

// Runs once layout has set the label width; the banner is only ever scaled up, never below its own
// width.
void TAboutBox::showEvent(QShowEvent *e)
{
    // The banner spans the width the other lines need (never less than its own).
    if (!FBanner.isNull() && Image1->width() > FBanner.width())
        Image1->setPixmap(FBanner.scaledToWidth(Image1->width(), Qt::SmoothTransformation));
    TGTForm<QDialog>::showEvent(e);
}

bool TAboutBox::eventFilter(QObject *objekt, QEvent *e)
{
    // A left-button release, or Space, Return or Enter, opens the web address for Label2 and the
    // mail address for Label3.
    if (objekt == Label2 || objekt == Label3) {
        bool oeffnen = false;
        if (e->type() == QEvent::MouseButtonRelease)
            oeffnen = static_cast<QMouseEvent *>(e)->button() == Qt::LeftButton;
        else if (e->type() == QEvent::KeyPress) {
            const int taste = static_cast<QKeyEvent *>(e)->key();
            oeffnen = taste == Qt::Key_Space || taste == Qt::Key_Return || taste == Qt::Key_Enter;
        }
        if (oeffnen) {
            FOeffner(objekt == Label2 ? Webadresse() : Mailadresse());
            // Returning true consumes the event, so the label does nothing more with it.
            return true;
        }
    }
    // All other events and objects go on to the base class.
    return TGTForm<QDialog>::eventFilter(objekt, e);
}

} // namespace corvane
