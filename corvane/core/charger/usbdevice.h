#pragma once

#include "charger/anzeigewerte.h"
#include "charger/datentypen.h"
#include "util/zeit.h"

#include <QString>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace corvane {

class TUSBDeviceThread;
struct TLadegeraetKontext;

// One charger: identity, what it reported about itself, its live state, the
// user's data about it, its two tile layouts, and the worker that talks to it.
//
// Threads: the worker thread writes identification and live fields; the main
// thread writes user data and layouts; anybody reads. Every field is guarded
// by one lock (FLock) and handed out as a copy, so a reader never sees a
// half-written value. Events are raised on the thread that caused them
// (usually the worker thread) without the lock held.
class TUSBDevice {
public:
    TUSBDevice(const QString &Bezeichnung, TLadegeraetKontext &kontext);
    // Stops and releases the worker first (its bridge gets ":PIPE:SHUTDOWN").
    ~TUSBDevice();

    TUSBDevice(const TUSBDevice &) = delete;
    TUSBDevice &operator=(const TUSBDevice &) = delete;

    // Events, assigned by the owner before the serial is set.
    std::function<void(TUSBDevice *)> OnDevicePresentChange;
    std::function<void(TUSBDevice *)> OnStaticDataChanged;
    std::function<void(TUSBDevice *)> OnStateChanged;

    // Identity
    QString Bezeichnung() const { return FBezeichnung; } // fixed at creation
    TUSBKind Art() const;
    TVolmarCompactart Compactart() const;
    void SetzeCompactart(TVolmarCompactart Value);
    QString SerienNummer() const;
    // Assigns the next bridge port, launches the bridge, starts the worker once.
    void SetzeSerienNummer(const QString &Value);

    // What the charger reported
    QString SoftwareversionAsString() const;
    void SetzeSoftwareversionAsString(const QString &Value);
    int SoftwareversionInt() const;
    bool MitDisplay() const;
    QString NennDaten() const;
    void SetzeNennDaten(const QString &Value);
    int NennStrom() const;
    int NennSpannung() const;
    bool StandardInformationGelesen() const;
    // Version, nominal current and variant read: polling may skip identification.
    bool IstIdentifiziert() const;

    // Live state
    bool DevicePresent() const;
    void SetzeDevicePresent(bool Value);
    bool DeviceAmUSBerkannt() const;
    void SetzeDeviceAmUSBerkannt(bool Value);
    TZustandsinformationen AktuellerZustand() const;
    // Stored measurements restored at start.
    void SetzeAktuellerZustand(const TZustandsinformationen &Value);
    QString GetZustandsBezeichnung() const;
    TDateTime ZeitpunktAbmeldung() const;
    TDateTime retriggerzeit() const;
    TDateTime ZeitpunktLetzteAktiveVerbindung() const;
    void SetzeZeitpunktLetzteAktiveVerbindung(TDateTime Value);
    bool DatenEinmalEmpfangen() const;
    void SetzeDatenEinmalEmpfangen();

    // Traffic light and battery-group readiness (main thread, from the tile)
    bool Ampelgreen() const;
    void SetzeAmpelgreen(bool Value);
    TDateTime DateTimeStateGreen() const;
    TDateTime DateTimeStateNotGreen() const;
    void SetzeDateTimeStateGreen(TDateTime Value);
    void SetzeDateTimeStateNotGreen(TDateTime Value);

    // The user's data
    QString UserBezeichnung() const;
    void SetzeUserBezeichnung(const QString &Value);
    QString UserBezeichnung2() const;
    void SetzeUserBezeichnung2(const QString &Value);
    QString UserGruppe() const;
    void SetzeUserGruppe(const QString &Value);
    QString UserKommentar() const;
    void SetzeUserKommentar(const QString &Value);
    QString UserBild() const;
    void SetzeUserBild(const QString &Value);
    QString UserbildGruppe() const;
    void SetzeUserbildGruppe(const QString &Value);
    int Batteriegruppe() const;
    void SetzeBatteriegruppe(int Value);
    bool InUserListe() const;
    void SetzeInUserListe(bool Value);
    bool InGruppeAngezeigt() const;
    void SetzeInGruppeAngezeigt(bool Value);
    int Versatz() const;
    void SetzeVersatz(int Value);

    // Tile layouts
    TAngezeigteWerte AngezeigteWerte() const;
    void SetzeAngezeigteWerte(const TAngezeigteWerte &Value);
    TAngezeigteWerte AngezeigteWerteInGruppe() const;
    void SetzeAngezeigteWerteInGruppe(const TAngezeigteWerte &Value);
    // A tile moved: only the position of one layout changes.
    void SetzeFensterposition(bool inGruppe, qint32 Left, qint32 Top);

    // Queries, run by the worker's poll cycle
    void FrageStandardinformationenAb();
    void FragePollingInformationenAb();

    // Single-charger actions. They block for up to a running exchange of the
    // charger, plus 1000 ms (4000 ms for the serial), plus a 5000 ms pause
    // for an HF charger or one poll cycle for the others, so they run on a
    // thread of their own (TGeraeteauftraege), never on the UI thread. A
    // released record or the application's end cuts every wait short.
    //
    // Lights the lamp `Wunschfarbe` (a Kelvor lights its one lamp test
    // whatever the colour); nothing for a colour the type has no command for.
    void MakeAmpeltest(TAmpeltestFarbe Wunschfarbe);
    // Switches the charger's electrolyte message on or off.
    void MakeTest(bool elektroan);
    // Gives the adapter the serial `NeueSeriennummer` through the bridge.
    // True when the bridge confirmed it; false without an answer within
    // 4000 ms or on a bridge failure line. The record's serial is not
    // changed here: the caller sets it (SetzeSerienNummer) on success.
    bool SchreibeSeriennummer(const QString &NeueSeriennummer);

    TUSBDeviceThread &Verbindung() { return *FVerbindung; }

private:
    std::optional<QString> Frage(const char *befehl, int timeout = 1000);
    void FuehreAktionAus(const QString &befehl);
    void LeseMesswerte();
    void SetBatteryGreen();
    void SetBatteryNotGreen();
    template <typename T>
    T Lies(const T &feld) const
    {
        std::lock_guard lock(FLock);
        return feld;
    }
    template <typename T, typename W>
    void Schreib(T &feld, W &&wert)
    {
        std::lock_guard lock(FLock);
        feld = std::forward<W>(wert);
    }

    TLadegeraetKontext &FKontext;
    const QString FBezeichnung;

    mutable std::mutex FLock; // guards every field below
    TUSBKind FArt = TUnknown;
    TVolmarCompactart FCompactart = CA_BC_US;
    bool fMitDisplay = false;
    QString FSoftwareVersionAsString;
    int FSoftwareversionInt = 0;
    bool fDevicePresent = false;
    QString fSerienNummer;
    bool fDeviceAmUSBerkannt = false;
    QString fNennDaten;
    int FNennstrom = 0;
    int FNennspannung = 0;
    QString FUserBezeichnung;
    QString FUserBezeichnnung2;
    QString FUserGruppe;
    QString FUserKommenatr;
    QString fUserBild;
    TDateTime ZeitpunktAbmeldung_ = 0;
    QString fUserbildGruppe;
    int fBatteriegruppe = 0;
    TDateTime fDateTimeStateGreen = 0;
    TDateTime fDateTimeStateNotGreen = 0;
    bool fAmpelgreen = false;
    TDateTime retriggerzeit_ = 0;
    bool InGruppeAngezeigt_ = false;
    bool DatenEinmalEmpfangen_ = false;
    bool StandardInformationGelesen_ = false;
    bool InUserListe_ = false;
    TDateTime ZeitpunktLetzteAktiveVerbindung_ = 0;
    int Versatz_ = 0;
    TAngezeigteWerte AngezeigteWerte_;
    TAngezeigteWerte AngezeigteWerteInGruppe_;
    TZustandsinformationen AktuellerZustand_;

    std::unique_ptr<TUSBDeviceThread> FVerbindung; // declared last: built last, released first
};

// Type of a charger from its USB product description (exact match).
TUSBKind ArtAusBezeichnung(const QString &Bezeichnung);

// Variant of a Compact charger from its "?027" code.
TVolmarCompactart CompactartAusCode(qint64 code);

} // namespace corvane
