#pragma once

#include "charger/anzeigewerte.h"
#include "charger/datentypen.h"
#include "settings/anwendungsoptionen.h"
#include "settings/einstellungsdokument.h"

#include <QList>
#include <QString>

#include <atomic>
#include <functional>
#include <future>

namespace corvane {

// What the settings file keeps of one charger.
struct TLadegeraetDaten {
    TUSBKind Art = TUnknown;
    TVolmarCompactart Compactart = CA_BC_US;
    TZustandsinformationen AktuellerZustand;
    QString Bezeichnung;
    QString NennDaten;
    QString SerienNummer;
    QString SoftwareversionAsString;
    bool DevicePresent = false;
    bool InUserListe = true;
    QString UserBezeichnung;
    QString UserBezeichnung2;
    QString UserGruppe;
    QString UserKommentar;
    QString UserBild;       // full path in memory, relative to the program in the file
    QString UserbildGruppe;
    int Batteriegruppe = 0; // 0 none, 1..6
    TAngezeigteWerte AngezeigteWerte;
    TAngezeigteWerte AngezeigteWerteInGruppe;

    friend bool operator==(const TLadegeraetDaten &, const TLadegeraetDaten &) = default;
};

// The device manager's charger list as the settings file sees it.
// Called on the UI thread.
class TLadegeraeteBestand {
public:
    virtual ~TLadegeraeteBestand() = default;
    // Every charger of the list, in list order, as it is now.
    virtual QList<TLadegeraetDaten> Ladegeraete() const = 0;
    // A stored charger: create its record from `Bezeichnung`, set its serial,
    // apply the data, bind its events, mark it present, reset its last active
    // connection and append it to the list.
    virtual void GespeichertesLadegeraetAnlegen(const TLadegeraetDaten &daten) = 0;
    // All stored chargers are in (refresh the battery groups).
    virtual void LadenAbgeschlossen() {}
};

// What only the front end knows. The headless runner has none: then the page
// colours read from the file are written back unchanged.
class TEinstellungsOberflaeche {
public:
    virtual ~TEinstellungsOberflaeche() = default;
    // Background colours of the pages of the main page control, in page order.
    virtual QList<quint32> Seitenfarben() const = 0;
    // "Farbe_0" was read: the colour of the overview page.
    virtual void SetzeUebersichtsfarbe(quint32 farbe) = 0;
    // Just before saving: copy every overview tile's position (plus the scroll
    // offsets of its page) into its charger's overview layout.
    virtual void FensterpositionenUebernehmen() = 0;
};

// The XML settings file of the user: reading at start, writing whenever a
// setting changed, save a copy, load a copy (with restart). Lives on and is
// called from the UI thread only (LiesVoraus parses on a thread of its own);
// the document is kept from the read until the end, as the page colours are
// read from it later in the start.
class TEinstellungsdatei {
public:
    // `pollIntervallMs` (may be null) receives the "Timeout" when a file is read.
    TEinstellungsdatei(QString Settingsdatei, TAnwendungsOptionen &optionen, std::atomic<int> *pollIntervallMs = nullptr);

    // "<config>/Halvern Gmbh & Co. KG/Corvane/Corvane.settings"
    static QString StandardSettingsdatei();

    void SetzeBestand(TLadegeraeteBestand *bestand) { FBestand = bestand; }
    void SetzeOberflaeche(TEinstellungsOberflaeche *oberflaeche) { FOberflaeche = oberflaeche; }
    // Pass phrase of the enciphered values and default password; by default
    // taken from the per-user values when the file is read or written.
    void SetzeGeheimnisse(QString passphrase, QString standardPasswort);

    // Reads the file into the options and the charger list. Never fails:
    // a missing file is a first start, an unreadable one gives defaults for
    // what could not be read (and is kept beside as "<name>.unlesbar").
    void LadeLadegeraeteEinstellungen();
    // Reads and parses the file on a thread of its own, for the next
    // LadeLadegeraeteEinstellungen to take instead of reading it there: the
    // window's staged start, whose load would keep the UI thread from its
    // event loop for the time of the parse (some 20 ms at 100 chargers).
    void LiesVoraus();
    // Writes everything from memory, atomically (without a Bestand the file
    // lists no chargers). False when the file could not be written (the old
    // one is then untouched); true without writing while RebootCorvane is set.
    bool SpeicherLadegeraeteeinstellungen();
    // The reading and the writing without the file, for tools and tests.
    void LadeAusDokument(TEinstellungsDokument dokument);
    void ErzeugeDokument();

    // Copies the file as it is on disk to `ziel`, replacing it.
    bool Konfigurationspeichernunter(const QString &ziel);
    // Puts a saved copy in place of the file and stops all later saves; the
    // caller then tells the user, calls StarteNeustart and closes.
    bool GespeicherteKonfigurationUebernehmen(const QString &quelle);
    // Starts VurariRO beside the program with this process's id, program and
    // arguments, so that it restarts Corvane once this process has ended.
    static bool StarteNeustart();
    // Both steps with the message in between, as the menu entry does it.
    bool GespeicherteKonfigurationladen(const QString &quelle, const std::function<void()> &meldeNeustart = {});

    const QString &Settingsdatei() const { return FSettingsdatei; }
    bool ErsterStart() const { return FErsterStart; }
    bool RebootCorvane() const { return FRebootCorvane; }
    // The document of the last read or write.
    const TEinstellungsDokument &Dokument() const { return FDokument; }
    // Background colour of page `seite` ("Farbe_" + seite), default white.
    quint32 Seitenfarbe(int seite) const;

    // The file's pieces, for tools and tests.
    static TLadegeraetDaten LeseLadegeraet(const TEinstellungsDokument &xml, const QString &serie,
                                           const QString &programmordner);
    static void SchreibeLadegeraet(TEinstellungsDokument &xml, const TLadegeraetDaten &daten,
                                   const QString &programmordner);
    static QString Abschnittsname(const QString &serie);

private:
    // Section "Allgemein" into the options; returns "AnzahlGeraete".
    int LeseAllgemein();
    void GeheimnisseBereitstellen();

    QString FSettingsdatei;
    TAnwendungsOptionen &FOptionen;
    std::atomic<int> *FPollIntervallMs;
    TLadegeraeteBestand *FBestand = nullptr;
    TEinstellungsOberflaeche *FOberflaeche = nullptr;
    QString FPassphrase;
    QString FStandardPasswort;
    bool FGeheimnisseGesetzt = false;
    TEinstellungsDokument FDokument;
    std::future<TEinstellungsDokument> FVorausgelesen; // LiesVoraus, until taken
    QList<quint32> FGeleseneSeitenfarben;
    bool FErsterStart = false;
    bool FRebootCorvane = false;
};

} // namespace corvane
