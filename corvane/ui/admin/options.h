#pragma once

#include "admin/gtform.h"
#include "settings/anwendungsoptionen.h"

#include <QDialog>
#include <QFrame>

#include <array>
#include <functional>

class QAction;
class QButtonGroup;
class QCheckBox;
class QDialogButtonBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTabWidget;

namespace corvane {

class TFarbButton;
class TGTfraLanguage;

// Shows a path in one line, shortened with an ellipsis in the middle when it
// does not fit; the whole path is its tool tip.
class TPfadLabel : public QFrame {
public:
    explicit TPfadLabel(QWidget *eltern = nullptr);
    QString Pfad() const { return FPfad; }
    void SetzePfad(const QString &pfad);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *e) override;

private:
    QString FPfad;
};

// The options dialog: the analysis software's start, password and automatic
// logout, update search, poll interval, language, device-server addresses and
// the six battery groups. Fuelle() binds it to an options record; "Ok" writes
// the controls back into that record, "Abbruch" writes nothing. Its caller
// saves and applies the options and sets the language again in every case
// (TLaderaum::OptionendialogBeendet). Main thread.
class Toptionsfenster : public TGTForm<QDialog> {
    Q_OBJECT
public:
    // The executable for the analysis software, starting from the previous
    // choice; empty when cancelled.
    using TDateiauswahl = std::function<QString(QWidget *eltern, const QString &bisher)>;
    // Asks for one line of text; false when cancelled.
    using TEingabe =
        std::function<bool(QWidget *eltern, const QString &titel, const QString &frage, QString &text)>;
    using TFarbauswahl = std::function<QColor(QWidget *eltern, const QColor &bisher)>;

    explicit Toptionsfenster(QWidget *eltern = nullptr);

    // Shows the dialog for `Einstellungen`; true when confirmed with "Ok".
    static bool Execute(TAnwendungsOptionen &Einstellungen, QWidget *eltern = nullptr);

    // Fills the controls from `Einstellungen` and binds the dialog to it.
    // Without the per-user permission "USBDurchNerimerlaubt" the device-server
    // option is hidden and cleared in `Einstellungen` at once, even if the
    // dialog is cancelled later.
    void Fuelle(TAnwendungsOptionen &Einstellungen);

    // Seams for the tests; the defaults are the file, input and colour dialogs.
    void SetzeDateiauswahl(TDateiauswahl auswahl) { FDateiauswahl = std::move(auswahl); }
    void SetzeEingabe(TEingabe eingabe) { FEingabe = std::move(eingabe); }
    void SetzeFarbauswahl(const TFarbauswahl &auswahl);

    QTabWidget *PageControl1;
    // Page "Standard"
    QGroupBox *GroupBoxMeridex;
    QLabel *LabelPfad;
    TPfadLabel *Label2;
    QPushButton *Button1;
    QLabel *LabelParameter;
    QLineEdit *EditParameter;
    QLabel *LabelNichtAngemeldet;
    QRadioButton *RadioButtonNichtstarten;
    QRadioButton *RadioButtonReadonly;
    QRadioButton *RadioButtonOhneParameter;
    QRadioButton *RadioButtonMitParameter;
    QGroupBox *GroupBoxAnmeldung;
    QLabel *LabelPasswort;
    QLineEdit *EditPasswort;
    QLabel *LabelPasswortKopie;
    QLineEdit *EditPasswortKopie;
    QLabel *LabelAbmeldungAktivieren;
    QRadioButton *RadioButtonJa;
    QRadioButton *RadioButtonNein;
    QLabel *LabelAbmeldungNach;
    QSpinBox *SpinEditMinuten;
    QLabel *LabelMinuten;
    QCheckBox *CheckBoxUpdate;
    QLabel *LabelIntervall;
    QSpinBox *SpinEditIntervall;
    QLabel *LabelMs;
    QLabel *LabelSprache;
    TGTfraLanguage *GTfraLanguage1;
    // Page "USB"
    QCheckBox *CheckBoxUSB;
    QLabel *LabelAdressen;
    QListWidget *ListBoxueberwacht;
    QMenu *PopupMenuAdressen;
    QAction *Eintraghinzufuegen;
    QAction *Eintragloeschen;
    // Page "Ranqueue"
    QLabel *LabelGruppen;
    std::array<QLabel *, AnzahlBatteriegruppen> LabelGroup{};
    std::array<QLineEdit *, AnzahlBatteriegruppen> Editgroup{};
    std::array<QLabel *, AnzahlBatteriegruppen> LabelFarbe{};
    std::array<TFarbButton *, AnzahlBatteriegruppen> ColorGroup{};

    // Page "Ueberwachung" (beyond the design): the metrics endpoint for the
    // site's monitoring, kept in the per-user store, not in the options record.
    QCheckBox *CheckBoxMetriken;
    QLabel *LabelMetrikAdresse;
    QLineEdit *EditMetrikAdresse;
    QLabel *LabelMetrikPort;
    QSpinBox *SpinEditMetrikPort;
    QLabel *LabelMetrikHinweis;
    QLabel *LabelMetrikStand;
    // What the endpoint does now ("listening on ..." or why not); shown on the page.
    void SetzeMetrikStand(const QString &stand);

    QDialogButtonBox *Knoepfe;
    QPushButton *ButtonOk;
    QPushButton *ButtonAbbruch;

    // The file the analysis software is started from, as chosen so far.
    QString Dateiname() const { return FDateiname; }

public slots:
    void accept() override;

protected:
    void UebersetzeTexte() override;
    bool eventFilter(QObject *objekt, QEvent *e) override;

private:
    QWidget *BaueStandard();
    QWidget *BaueUeberwachung();
    QWidget *BaueUSB();
    QWidget *BaueRanqueue();
    void PasswortPruefen();
    void Button1Click();
    void EintragHinzufuegen();
    void EintragLoeschen();
    void Uebernimm(TAnwendungsOptionen &Einstellungen) const;

    TAnwendungsOptionen *FEinstellungen = nullptr;
    QString FDateiname;
    TDateiauswahl FDateiauswahl;
    TEingabe FEingabe;
};

} // namespace corvane
