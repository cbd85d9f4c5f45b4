// The two query runs of a charger record: identification and the poll cycle.
#include "charger/usbdevice.h"

#include "charger/befehle.h"
#include "charger/benachrichtigung.h"
#include "charger/kontext.h"
#include "charger/reinitnotiz.h"
#include "charger/uhr.h"
#include "charger/usbdevicethread.h"

#include <QLoggingCategory>

namespace corvane {

Q_LOGGING_CATEGORY(lcAbfrage, "corvane.charger.poll")

namespace {
// Each presence probe waits 100 ms for the answer, with up to five probes per cycle.
constexpr int Anwesenheitszeitlimit = 100;
constexpr int Anwesenheitsversuche = 5;
constexpr int Portpause = 20;
// After the first missed cycle, a new device search waits 10 s, and each later search waits 30 s.
// Absence is reported only after a 30 s grace period.
constexpr TDateTime ErsteNeusuche = 10.0 / SekundenProTag;
constexpr TDateTime WeitereNeusuche = 30.0 / SekundenProTag;
constexpr TDateTime Schonfrist = 30.0 / SekundenProTag;
} // namespace

std::optional<QString> TUSBDevice::Frage(const char *befehl, int timeout)
{
    // The answer is taken inside the exchange: a lamp test polls from its own
    // thread while the poll thread may run the next exchange.
    QString antwort;
    // Only the Warten result means no answer. Any other outcome returns the text, even an empty
    // one.
    if (FVerbindung->Austausch(MitPruefsumme(QString::fromLatin1(befehl)), true, timeout, antwort) == Abgleich::Warten)
        return std::nullopt;
    return antwort;
}

void TUSBDevice::FrageStandardinformationenAb()
{
    // The version is read first, because the kind checks below, including the switch to
    // TVolmarHFX, depend on it.
    if (const auto antwort = Frage(befehl::Softwareversion))
        SetzeSoftwareversionAsString(Nutzdaten(*antwort));

    if (Art() == TVolmarCompact) {
        if (const auto antwort = Frage(befehl::NenndatenCompact))
            SetzeNennDaten(Feld(*antwort, 5, 11));
        if (const auto antwort = Frage(befehl::Variante)) {
            {
                std::lock_guard lock(FLock);
                StandardInformationGelesen_ = true;
                FCompactart = CompactartAusCode(GanzzahlAus(Feld(*antwort, 5, 7)));
            }
            // The variant decides the display flag too.
            SetzeSoftwareversionAsString(SoftwareversionAsString());
        }
    }

    if (Art() == TVolmarHF) {
        if (const auto antwort = Frage(befehl::NenndatenHF))
            SetzeNennDaten(Feld(*antwort, 5, 13));
    }

    {
        std::lock_guard lock(FLock);
        // The kind is changed under the lock and before the TVolmarHFX block. A record
        // reclassified here gets its rating and variant queries in the same run.
        if (FArt == TKelvor && FSoftwareVersionAsString.contains(QLatin1String("61470385")))
            FArt = TVolmarHFX;
    }

    if (Art() == TVolmarHFX) {
        if (const auto antwort = Frage(befehl::NenndatenHF))
            SetzeNennDaten(Feld(*antwort, 5, 13));
        if (const auto antwort = Frage(befehl::VarianteHFX))
            SetzeCompactart(Feld(*antwort, 5, 5) == QLatin1String("b") ? CA_BC_HFX_HALVERN : CA_BC_HFX_IA);
    }

    // The callback runs once per run, even if some queries got no answer.
    if (OnStaticDataChanged)
        OnStaticDataChanged(this);
}

void TUSBDevice::FragePollingInformationenAb()
{
    // While the analysis software holds a charger, nobody is polled.
    if (FKontext.MeridexDevice.load() != nullptr)
        return;

    TUhr &uhr = FKontext.Uhr;
    bool beantwortet = false;
    // Between failed probes, the port is closed and reopened with a 20 ms pause each way. The
    // whole loop is cut short when the connection reports Abbrechen.
    for (int versuch = 0; versuch < Anwesenheitsversuche && !beantwortet; ++versuch) {
        beantwortet = FVerbindung->fuehrebefelaus(MitPruefsumme(QString::fromLatin1(befehl::Softwareversion)), true,
                                                  Anwesenheitszeitlimit);
        if (beantwortet)
            break;
        if (FVerbindung->Abbrechen())
            return;
        FVerbindung->WritePipe(QLatin1String(pipe::ClosePort));
        FVerbindung->Warte(Portpause);
        FVerbindung->WritePipe(QLatin1String(pipe::OpenPort));
        FVerbindung->Warte(Portpause);
    }

    if (!beantwortet) {
        const TDateTime jetzt = uhr.Jetzt();
        bool neuSuchen = false;
        {
            std::lock_guard lock(FLock);
            // Only the first missed cycle sets the stamps. Later misses keep them until an answer
            // clears them.
            if (ZeitpunktAbmeldung_ == 0)
                ZeitpunktAbmeldung_ = jetzt;
            if (retriggerzeit_ == 0)
                retriggerzeit_ = jetzt + ErsteNeusuche;
            // Worked example: the first miss at time t arms the search for t+10 s. The first miss
            // after that enumerates and rearms for 30 s later.
            neuSuchen = jetzt > retriggerzeit_;
        }
        if (neuSuchen) {
            FVerbindung->WritePipe(QLatin1String(pipe::Enumerate));
            FVerbindung->Warte(Portpause);
            {
                // The recovery note is written under the context's lock, since every record shares
                // one file.
                std::lock_guard notiz(FKontext.ReinitLock);
                if (!SchreibeReinitNotiz(FKontext.ReinitDatei, SerienNummer()))
                    qCWarning(lcAbfrage) << "cannot write the recovery note" << FKontext.ReinitDatei;
            }
            Schreib(retriggerzeit_, uhr.Jetzt() + WeitereNeusuche);
        }
        // Within 30 s of the first miss the cycle ends here. The record stays present, and neither
        // OnStateChanged nor a measurement runs.
        if (uhr.Jetzt() < ZeitpunktAbmeldung() + Schonfrist)
            return;
    }

    SetzeDevicePresent(beantwortet);
    if (beantwortet) {
        {
            std::lock_guard lock(FLock);
            // An answer resets both stamps, so the next outage starts over with the 10 s first
            // search.
            ZeitpunktAbmeldung_ = 0;
            retriggerzeit_ = 0;
        }
        LeseMesswerte();
    }

    if (OnStateChanged)
        OnStateChanged(this);
}

void TUSBDevice::LeseMesswerte()
{
    const TUSBKind art = Art();
    switch (art) {
    case TKelvor:
        if (const auto a = Frage(befehl::Ladephase)) {
            std::lock_guard lock(FLock);
            // The charger reports seconds, so 7200 gives 2.0 operating hours. This is the only
            // value read for this kind.
            AktuellerZustand_.BetriebsStunden = GanzzahlAus(Feld(*a, 5, 14)) / 3600.0;
        }
        return;

    case TVolmarHF: {
        if (const auto a = Frage(befehl::AmpelHF))
            Schreib(AktuellerZustand_.Ampelzustand, int(GanzzahlAus(Feld(*a, 5, 7))));
        // Software versions up to 200 stop after the light state and give no measured values.
        if (SoftwareversionInt() <= 200)
            return;
        if (const auto a = Frage(befehl::SpannungHF))
            Schreib(AktuellerZustand_.IstSpannung, KommazahlAus(Feld(*a, 6, 10)));
        if (const auto a = Frage(befehl::StromHF))
            Schreib(AktuellerZustand_.IstStrom, KommazahlAus(Feld(*a, 6, 10)));
        if (const auto a = Frage(befehl::TemperaturHF))
            Schreib(AktuellerZustand_.IstTemperatur, GanzzahlAus(Feld(*a, 6, 8)) / 10.0);
        return;
    }

    case TVolmarCompact:
    case TVolmarHFX: {
        if (const auto a = Frage(befehl::Ampel))
            Schreib(AktuellerZustand_.Ampelzustand, int(GanzzahlAus(Feld(*a, 5, 7))));
        if (const auto a = Frage(befehl::Messwerte)) {
            std::lock_guard lock(FLock);
            // The voltage comes in millivolts, so 12650 gives 12.65 V. The current is scaled by 10
            // for a Compact with display and by 100 otherwise, so 1234 gives 123.4 A or 12.34 A.
            const double teiler = art == TVolmarCompact && fMitDisplay ? 10.0 : 100.0;
            AktuellerZustand_.IstSpannung = GanzzahlAus(Feld(*a, 5, 9)) / 1000.0;
            AktuellerZustand_.IstStrom = GanzzahlAus(Feld(*a, 11, 15)) / teiler;
            AktuellerZustand_.IstTemperatur = double(GanzzahlAus(Feld(*a, 17, 21)));
        }
        if (art == TVolmarCompact) {
            if (const auto a = Frage(befehl::Betriebszeit))
                Schreib(AktuellerZustand_.BetriebsStunden, GanzzahlAus32(Feld(*a, 5, 14)) / 3600.0);
        }
        if (const auto a = Frage(befehl::Ladephase)) {
            const int zustand = int(GanzzahlAus(Feld(*a, 5, 7)));
            bool geaendert = false;
            {
                std::lock_guard lock(FLock);
                // The change is found and stored under the lock, but the email is sent after the
                // lock is released.
                geaendert = zustand != AktuellerZustand_.Zustand;
                AktuellerZustand_.Zustand = zustand;
            }
            if (geaendert && FKontext.Benachrichtigung)
                FKontext.Benachrichtigung->SendeZustandsEmail(*this);
        }
        if (const auto a = Frage(befehl::Elektrolyt)) {
            const bool mangel = GanzzahlAus(Feld(*a, 5, 7)) == 1;
            bool melden = false;
            {
                std::lock_guard lock(FLock);
                // The first read only records the value. An email is sent only when a later read
                // differs from it.
                melden = AktuellerZustand_.Elektrolytmangelread && mangel != AktuellerZustand_.Elektrolytmangel;
                AktuellerZustand_.Elektrolytmangel = mangel;
                AktuellerZustand_.Elektrolytmangelread = true;
            }
            if (melden && FKontext.Benachrichtigung)
                FKontext.Benachrichtigung->SendeElektrolytEmail(*this);
        }
        if (const auto a = Frage(befehl::Ladezeit))
            Schreib(AktuellerZustand_.Ladezeit, SekundenInZeit(GanzzahlAus32(Feld(*a, 5, 9))));
        return;
    }

    case TFunkModul:
    case TUnknown:
        return;
    }
}

} // namespace corvane
