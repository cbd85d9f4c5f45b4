#pragma once

#include "ladezyklus.h"
#include "simulatoreinstellungen.h"

#include <QByteArray>
#include <QString>

#include <optional>
#include <random>

namespace linkagent {

// One answer of the simulated charger and how the bridge is to deliver it.
struct TSimAntwort {
    QByteArray Zeile;        // the whole line with CR LF
    int VerzoegerungMs = 0;  // wait this long before sending
    bool Geteilt = false;    // send in two segments with a pause between
    int TeilpauseMs = 0;
};

// A simulated charger: a request line in, an answer line out. Pure apart from
// its own state; time comes in as a monotonic millisecond count, so tests
// drive it without sockets or sleeping. Not thread-safe: one owner thread.
class TLadegeraetSimulator {
public:
    TLadegeraetSimulator(TSimulatorEinstellungen einstellungen, qint64 jetztMs);

    // New faults; a "silentSeconds" span starts at `jetztMs`.
    void SetzeStoerungen(const TStoerungen &stoerungen, qint64 jetztMs);

    // A charger request with its checksum, the SETTIMEOUT prefix already taken
    // off. `erlaubteMs` is the time the bridge allows for the answer (< 0: no
    // limit). nullopt: the charger stays silent.
    std::optional<TSimAntwort> Beantworte(QStringView anfrage, qint64 jetztMs, int erlaubteMs = -1);

    // ":PIPE:PROGSERIAL:" TAB serial TAB three digits: rewrites the adapter's
    // serial and confirms with a "*PIP..." line. nullopt for a malformed line.
    std::optional<TSimAntwort> ProgrammiereSeriennummer(QStringView steuerzeile);

    // A closed port answers nothing.
    void SetzePortOffen(bool offen) { FPortOffen = offen; }
    bool PortOffen() const { return FPortOffen; }

    QString Seriennummer() const { return FSeriennummer; }         // the adapter's
    QString Ladegeraetnummer() const { return FLadegeraetnummer; } // stored by "?194"
    bool Testbetrieb() const { return FTestbetrieb; }
    const TSimulatorEinstellungen &Einstellungen() const { return FEinstellungen; }

    TMesswerte Messwerte(qint64 jetztMs) const;
    // Lamp bits shown now, a running lamp test included (16 = orange).
    int Lampen(qint64 jetztMs) const;

    static constexpr int Orange = 16;
    static constexpr qint64 LampentestMs = 10000;

private:
    struct TAnfrage {
        QString Code;
        QString Daten;
        qint64 JetztMs;
    };
    using TDatenquelle = QString (TLadegeraetSimulator::*)(const TAnfrage &);
    struct TBefehl {
        const char *Code;
        TDatenquelle Daten;
    };
    static const TBefehl Befehle[];

    QString Softwareversion(const TAnfrage &);
    QString Nenndaten(const TAnfrage &);
    QString NenndatenCompact(const TAnfrage &);
    QString Variante(const TAnfrage &);
    QString VarianteHFX(const TAnfrage &);
    QString Ampel(const TAnfrage &);
    QString AmpelHF(const TAnfrage &);
    QString Messwerte(const TAnfrage &);
    QString SpannungHF(const TAnfrage &);
    QString StromHF(const TAnfrage &);
    QString TemperaturHF(const TAnfrage &);
    QString Betriebszeit(const TAnfrage &);
    QString Ladephase(const TAnfrage &);
    QString Elektrolyt(const TAnfrage &);
    QString Ladezeit(const TAnfrage &);
    QString Testmodus(const TAnfrage &);
    QString LampentestKelvor(const TAnfrage &);
    QString LampentestHF(const TAnfrage &);
    QString Lampentest(const TAnfrage &);
    QString SeriennummerSchreiben(const TAnfrage &);
    QString Unbekannt(const TAnfrage &);

    double SimulierteSekunden(qint64 jetztMs) const;
    qint64 Betriebssekunden(qint64 jetztMs) const;
    bool PruefsummeVerfaelschen();

    TSimulatorEinstellungen FEinstellungen;
    qint64 FStartMs;
    QString FSeriennummer;
    QString FLadegeraetnummer;
    bool FPortOffen = true;
    bool FTestbetrieb = false;
    int FLampentestBits = 0;
    std::optional<qint64> FLampentestBisMs;
    std::optional<qint64> FStummBisMs;
    qint64 FAntworten = 0;
    std::mt19937 FZufall;
};

} // namespace linkagent
