#pragma once

#include "util/zeit.h"

#include <QString>
#include <QStringList>

#include <array>

namespace corvane {

// One mail event: on or off, and two extra recipients (each empty, one
// address, or several separated by commas).
struct TEMailEreignis {
    bool Aktiv = false;
    QString Empfaenger1;
    QString Empfaenger2;

    friend bool operator==(const TEMailEreignis &, const TEMailEreignis &) = default;
};

// The 36 mail events, in the order of the events dialog.
struct TMoeglicherEmailereignisse {
    TEMailEreignis Corvane_Start;
    TEMailEreignis Corvane_Ende;
    TEMailEreignis Corvane_Login;
    TEMailEreignis Corvane_Logout;
    TEMailEreignis VerbindungHergestellt;
    TEMailEreignis VerbindungVerloren;
    TEMailEreignis Ampel_Aus;
    TEMailEreignis Ampel_Gelb;
    TEMailEreignis Ampel_Gruen;
    TEMailEreignis Ampel_Rot;
    TEMailEreignis Ampel_Orange;
    TEMailEreignis Ampel_Wartungsfrei;
    TEMailEreignis Event_WarteaufBatterie;
    TEMailEreignis Event_Einschaltverzoegerung;
    TEMailEreignis Event_Anfangsblinken;
    TEMailEreignis Event_Sulfatationszeit;
    TEMailEreignis Event_Hauptladung;
    TEMailEreignis Event_Nachladung;
    TEMailEreignis Event_PulsPause;
    TEMailEreignis Event_PulsPhase;
    TEMailEreignis Event_Ladeende;
    TEMailEreignis Event_Konservierungsladung;
    TEMailEreignis Event_Geraetestoerung;
    TEMailEreignis Event_Ladeunterbrechung;
    TEMailEreignis Event_Testbetrieb;
    TEMailEreignis Event_Kalibriermodus;
    TEMailEreignis Event_Nichtinitialisiert;
    TEMailEreignis Event_LadeunterbrechungFunk;
    TEMailEreignis Event_Ausgleichsladenpause;
    TEMailEreignis Event_Ausgleichsladen;
    TEMailEreignis Event_QuickchargePauseHauptladung;
    TEMailEreignis Event_QuickchargePauseNachladen;
    TEMailEreignis Event_SucheAkkulink;
    TEMailEreignis Event_SucheAkkulinkEnde;
    TEMailEreignis Event_UnbekannterZustand;
    TEMailEreignis Event_Elektrolytfehler;

    friend bool operator==(const TMoeglicherEmailereignisse &, const TMoeglicherEmailereignisse &) = default;
};

// A named event field; the name is also the prefix of its settings keys.
struct TEmailEreignisFeld {
    const char *Name;
    TEMailEreignis TMoeglicherEmailereignisse::*Feld;
};

// The events in the order the settings file writes them (the two connection
// events first).
inline constexpr TEmailEreignisFeld EmailEreignisFelder[] = {
    {"VerbindungHergestellt", &TMoeglicherEmailereignisse::VerbindungHergestellt},
    {"VerbindungVerloren", &TMoeglicherEmailereignisse::VerbindungVerloren},
    {"Corvane_Start", &TMoeglicherEmailereignisse::Corvane_Start},
    {"Corvane_Ende", &TMoeglicherEmailereignisse::Corvane_Ende},
    {"Corvane_Login", &TMoeglicherEmailereignisse::Corvane_Login},
    {"Corvane_Logout", &TMoeglicherEmailereignisse::Corvane_Logout},
    {"Ampel_Aus", &TMoeglicherEmailereignisse::Ampel_Aus},
    {"Ampel_Gelb", &TMoeglicherEmailereignisse::Ampel_Gelb},
    {"Ampel_Gruen", &TMoeglicherEmailereignisse::Ampel_Gruen},
    {"Ampel_Rot", &TMoeglicherEmailereignisse::Ampel_Rot},
    {"Ampel_Orange", &TMoeglicherEmailereignisse::Ampel_Orange},
    {"Ampel_Wartungsfrei", &TMoeglicherEmailereignisse::Ampel_Wartungsfrei},
    {"Event_WarteaufBatterie", &TMoeglicherEmailereignisse::Event_WarteaufBatterie},
    {"Event_Einschaltverzoegerung", &TMoeglicherEmailereignisse::Event_Einschaltverzoegerung},
    {"Event_Anfangsblinken", &TMoeglicherEmailereignisse::Event_Anfangsblinken},
    {"Event_Sulfatationszeit", &TMoeglicherEmailereignisse::Event_Sulfatationszeit},
    {"Event_Hauptladung", &TMoeglicherEmailereignisse::Event_Hauptladung},
    {"Event_Nachladung", &TMoeglicherEmailereignisse::Event_Nachladung},
    {"Event_PulsPause", &TMoeglicherEmailereignisse::Event_PulsPause},
    {"Event_PulsPhase", &TMoeglicherEmailereignisse::Event_PulsPhase},
    {"Event_Ladeende", &TMoeglicherEmailereignisse::Event_Ladeende},
    {"Event_Konservierungsladung", &TMoeglicherEmailereignisse::Event_Konservierungsladung},
    {"Event_Geraetestoerung", &TMoeglicherEmailereignisse::Event_Geraetestoerung},
    {"Event_Ladeunterbrechung", &TMoeglicherEmailereignisse::Event_Ladeunterbrechung},
    {"Event_Testbetrieb", &TMoeglicherEmailereignisse::Event_Testbetrieb},
    {"Event_Kalibriermodus", &TMoeglicherEmailereignisse::Event_Kalibriermodus},
    {"Event_Nichtinitialisiert", &TMoeglicherEmailereignisse::Event_Nichtinitialisiert},
    {"Event_LadeunterbrechungFunk", &TMoeglicherEmailereignisse::Event_LadeunterbrechungFunk},
    {"Event_Ausgleichsladenpause", &TMoeglicherEmailereignisse::Event_Ausgleichsladenpause},
    {"Event_Ausgleichsladen", &TMoeglicherEmailereignisse::Event_Ausgleichsladen},
    {"Event_QuickchargePauseHauptladung", &TMoeglicherEmailereignisse::Event_QuickchargePauseHauptladung},
    {"Event_QuickchargePauseNachladen", &TMoeglicherEmailereignisse::Event_QuickchargePauseNachladen},
    {"Event_SucheAkkulink", &TMoeglicherEmailereignisse::Event_SucheAkkulink},
    {"Event_SucheAkkulinkEnde", &TMoeglicherEmailereignisse::Event_SucheAkkulinkEnde},
    {"Event_Elektrolytfehler", &TMoeglicherEmailereignisse::Event_Elektrolytfehler},
    {"Event_UnbekannterZustand", &TMoeglicherEmailereignisse::Event_UnbekannterZustand},
};
static_assert(std::size(EmailEreignisFelder) == 36);

// The mail server.
struct TEmailEinstellungen {
    QString Host;
    int Port = 0;
    QString ID; // the mail password, enciphered in the file
    QString AbsenderAdresse;
    QString AbsenderName;
    QString DefaultEmpfaenger;

    friend bool operator==(const TEmailEinstellungen &, const TEmailEinstellungen &) = default;
};

inline constexpr int AnzahlBatteriegruppen = 6;

// Every option of the program. The UI thread owns the one instance; dialogs
// edit it through a reference and the settings file reads and writes it.
// Initial values are those of a first start (no settings file).
struct TAnwendungsOptionen {
    TMoeglicherEmailereignisse EmailEreignisse;
    std::array<QString, AnzahlBatteriegruppen> GruppenBeschreibungen; // groups 1..6 at 0..5
    std::array<quint32, AnzahlBatteriegruppen> GruppenFarben{};        // 32-bit colour values
    QString MeridexDateiPfad;
    QString MeridexParameter;
    QString Passwort;
    bool AutomatischeAbmeldungErlaubt = false;
    int ZeitAutomatischeAbmeldung = 0; // minutes
    bool UpdateCheckAllowed = false;
    int Timeout = 0; // poll interval in ms
    bool MeridexNichtstarten = false;
    bool MeridexReadonly = false;
    bool MeridexOhneParameter = false;
    bool MeridexMitParameter = false;
    TDateTime LetzterUpdateCheck = 0; // kept with the per-user values
    TEmailEinstellungen Emaileinstellungen;
    bool USBDurchNerim = false;
    QStringList USBDeviceListe;
    QString Sprache; // kept with the per-user values

    friend bool operator==(const TAnwendungsOptionen &, const TAnwendungsOptionen &) = default;
};

} // namespace corvane
