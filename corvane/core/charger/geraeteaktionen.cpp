// The single-charger actions of a record: lamp test, test mode, serial
// programming.
#include "charger/geraeteaktionen.h"

#include "charger/befehle.h"
#include "charger/usbdevice.h"
#include "charger/usbdevicethread.h"

namespace corvane {

namespace {

struct TAmpeltestZeile {
    TUSBKind Art;
    TAmpeltestFarbe Farbe;
    const char *Befehl;
    int Lampenbit; // -1: the command is complete; else its three digits follow
    int NurVersion; // 0: every software version; rows for one version come first
};

// The lamp bits are those of the traffic-light code: 1 red, 2 yellow,
// 4 green, 8 maintenance-free, 0 none.
constexpr TAmpeltestZeile Ampeltestbefehle[] = {
    {TKelvor, AT_Rot, "?191", -1, 0},
    {TKelvor, AT_Gelb, "?191", -1, 0},
    {TKelvor, AT_Gruen, "?191", -1, 0},
    {TKelvor, AT_Wartungsfrei, "?191", -1, 0},
    {TKelvor, AT_AllesAus, "?191", -1, 0},
    {TKelvor, AT_Orange, "?191", -1, 0},
    {TVolmarHF, AT_Rot, "?092", -1, 0},
    {TVolmarHF, AT_Gelb, "?093", -1, 0},
    {TVolmarHF, AT_Gruen, "?094", -1, 0},
    {TVolmarHF, AT_Orange, "?098", -1, 180},
    {TVolmarHF, AT_Orange, "?085", -1, 0},
    {TVolmarCompact, AT_Rot, "?105", 1, 0},
    {TVolmarCompact, AT_Gelb, "?105", 2, 0},
    {TVolmarCompact, AT_Gruen, "?105", 4, 0},
    {TVolmarCompact, AT_Wartungsfrei, "?105", 8, 0},
    {TVolmarCompact, AT_AllesAus, "?105", 0, 0},
    {TVolmarHFX, AT_Rot, "?105", 1, 0},
    {TVolmarHFX, AT_Gelb, "?105", 2, 0},
    {TVolmarHFX, AT_Gruen, "?105", 4, 0},
    {TVolmarHFX, AT_Wartungsfrei, "?105", 8, 0},
    {TVolmarHFX, AT_AllesAus, "?105", 0, 0},
};

// Colours the menus offer only for one type; the others are always offered.
struct TAngebot {
    TAmpeltestFarbe Farbe;
    TUSBKind NurFuer;
};

constexpr TAngebot Angebote[] = {
    {AT_Wartungsfrei, TVolmarCompact},
    {AT_AllesAus, TVolmarCompact},
    {AT_Orange, TVolmarHF},
};

// The three flag digits of PROGSERIAL: Kelvor, HF, any other type.
QString ProgSerialFlags(TUSBKind art)
{
    return QLatin1String(art == TKelvor ? "100" : art == TVolmarHF ? "010" : "001");
}

} // namespace

std::optional<QString> AmpeltestBefehl(TUSBKind art, int softwareversion, TAmpeltestFarbe farbe)
{
    for (const TAmpeltestZeile &zeile : Ampeltestbefehle) {
        if (zeile.Art != art || zeile.Farbe != farbe || (zeile.NurVersion != 0 && zeile.NurVersion != softwareversion))
            continue;
        QString befehl = QLatin1String(zeile.Befehl);
        if (zeile.Lampenbit >= 0)
            befehl += QStringLiteral("%1").arg(zeile.Lampenbit, 3, 10, QLatin1Char('0'));
        return befehl;
    }
    return std::nullopt;
}

bool AmpeltestAngeboten(TUSBKind art, TAmpeltestFarbe farbe)
{
    for (const TAngebot &angebot : Angebote)
        if (angebot.Farbe == farbe)
            return angebot.NurFuer == art;
    return true;
}

QString TestBefehl(bool elektroan)
{
    return QLatin1String(elektroan ? "?144001" : "?144000");
}

QString ProgSerialZeile(TUSBKind art, const QString &NeueSeriennummer)
{
    return QLatin1String(pipe::ProgSerial) + QLatin1Char('\t') + NeueSeriennummer + QLatin1Char('\t')
           + ProgSerialFlags(art);
}

void TUSBDevice::MakeAmpeltest(TAmpeltestFarbe Wunschfarbe)
{
    if (const auto befehl = AmpeltestBefehl(Art(), SoftwareversionInt(), Wunschfarbe))
        FuehreAktionAus(*befehl);
}

void TUSBDevice::MakeTest(bool elektroan)
{
    FuehreAktionAus(TestBefehl(elektroan));
}

void TUSBDevice::FuehreAktionAus(const QString &befehl)
{
    // The answer is not used, and no answer is not reported: the follow-up
    // runs all the same.
    FVerbindung->fuehrebefelaus(MitPruefsumme(befehl), true, AktionZeitlimit);
    if (FVerbindung->Abbrechen())
        return;
    // An HF charger is left alone while its lamp shows; the others are polled
    // at once so that the tile shows the new lamp state.
    if (Art() == TVolmarHF)
        FVerbindung->Warte(AmpeltestPauseHF);
    else
        FVerbindung->PolleAnlage();
}

bool TUSBDevice::SchreibeSeriennummer(const QString &NeueSeriennummer)
{
    QString antwort;
    // A bridge failure line ends the exchange as an answer, but it is no
    // success: only the bridge's own confirmation counts.
    return FVerbindung->Austausch(ProgSerialZeile(Art(), NeueSeriennummer), true, ProgrammierZeitlimit, antwort)
               == Abgleich::Angenommen
           && antwort.startsWith(QLatin1String("*PIP"));
}

} // namespace corvane
