/*
 * Simulates a charger that answers request lines. Beantworte checks and strips the checksum and
 * parses "?", a three-character code and data. It then applies the configured faults (silence,
 * ignored codes, a delay beyond what is allowed) and looks the code up in Befehle. The reply is
 * "*", the code and the handler's text, followed by a checksum and a line end. Measured values
 * come from Ladezyklus at a simulated time that starts at the configured phase and runs Zeitraffer
 * times faster than the caller's clock. Every time arrives as jetztMs from the caller, and lamp
 * tests and test mode change what later answers report.
 */
#include "ladegeraetsimulator.h"

#include "charger/befehle.h"
#include "charger/usbdevice.h"

#include <cmath>

namespace linkagent {

using namespace corvane;

namespace {

// Single lamp codes of the Volmar HF, by software version.
struct THFAmpel {
    // The code that request 043 answers for each lamp state.
    int Gruen, Gelb, Rot, Orange, Aus;
};
// Chosen when the software version reads 302.
constexpr THFAmpel AmpelHF302{2, 4, 7, 12, 6};
constexpr THFAmpel AmpelHFSonst{3, 5, 6, 4, 7};

// Lamp test commands of the Volmar HF and the lamp each lights.
struct THFLampentest {
    const char *Code;
    int Lampen;
};
// LampentestHF picks the bits by code; 098 and 085 both light Orange.
constexpr THFLampentest LampentestsHF[] = {
    {"092", 1}, {"093", 2}, {"094", 4}, {"098", TLadegeraetSimulator::Orange}, {"085", TLadegeraetSimulator::Orange},
};

// Length of FLadegeraetnummer; code 194 overwrites it only with data of exactly this length.
constexpr int SeriennummerLaenge = 12;
// Phase reported while a device fault is configured.
constexpr int Geraetestoerung = 10;
constexpr int GeraetestoerungHFX = 12;

// The request without its checksum; nullopt when no checksum fits.
std::optional<QStringView> OhnePruefsumme(QStringView zeile)
{
    // Tries checksum lengths 5, 6 and 7 from the end, shortest first, and always keeps a non-empty
    // body; the first fit wins.
    for (qsizetype stellen = 5; stellen <= 7 && stellen < zeile.size(); ++stellen) {
        const QStringView rumpf = zeile.first(zeile.size() - stellen);
        if (PruefsummeStimmt(rumpf, zeile.last(stellen)))
            return rumpf;
    }
    return std::nullopt;
}

// `wert` in exactly `stellen` digits, zero-padded, held within what fits.
// By hand: a poll cycle asks for several such fields.
QString Ziffern(qint64 wert, int stellen)
{
    // grenze is 10^stellen: for 3 digits it is 1000, so values clamp to 0…999.
    qint64 grenze = 1;
    for (int i = 0; i < stellen; ++i)
        grenze *= 10;
    qint64 rest = std::clamp<qint64>(wert, 0, grenze - 1);
    QString text(stellen, QLatin1Char('0'));
    // Writes digits from the right and stops once rest is 0, so the leading zeros stay.
    // Ziffern(42, 4) is "0042", Ziffern(12345, 3) is "999" and a negative value gives "000".
    for (qsizetype i = text.size() - 1; i >= 0 && rest > 0; --i, rest /= 10)
        text[i] = QLatin1Char(char('0' + rest % 10));
    return text;
}

// A decimal number in exactly five characters: "48.12", "100.5".
QString Dezimal5(double wert)
{
    wert = std::clamp(wert, 0.0, 99999.0);
    // The decimals keep the width at five. 48.123 gives "48.12" and 5.2 gives "05.20". 99.996
    // would round to "100.00", so it takes one decimal and gives "100.0".
    const int nachkomma = wert < 99.995 ? 2 : wert < 999.95 ? 1 : 0;
    return QStringLiteral("%1").arg(wert, 5, 'f', nachkomma, QLatin1Char('0'));
}

} // namespace

// The first matching code wins; codes not listed go to Unbekannt. All five HF lamp-test codes
// share one handler that selects by code.
const TLadegeraetSimulator::TBefehl TLadegeraetSimulator::Befehle[] = {
    {"002", &TLadegeraetSimulator::Softwareversion},
    {"001", &TLadegeraetSimulator::Nenndaten},
    {"033", &TLadegeraetSimulator::NenndatenCompact},
    {"027", &TLadegeraetSimulator::Variante},
    {"032", &TLadegeraetSimulator::VarianteHFX},
    {"005", &TLadegeraetSimulator::Ampel},
    {"043", &TLadegeraetSimulator::AmpelHF},
    {"034", &TLadegeraetSimulator::Messwerte},
    {"054", &TLadegeraetSimulator::SpannungHF},
    {"055", &TLadegeraetSimulator::StromHF},
    {"056", &TLadegeraetSimulator::TemperaturHF},
    {"060", &TLadegeraetSimulator::Betriebszeit},
    {"020", &TLadegeraetSimulator::Ladephase},
    {"044", &TLadegeraetSimulator::Elektrolyt},
    {"022", &TLadegeraetSimulator::Ladezeit},
    {"144", &TLadegeraetSimulator::Testmodus},
    {"191", &TLadegeraetSimulator::LampentestKelvor},
    {"092", &TLadegeraetSimulator::LampentestHF},
    {"093", &TLadegeraetSimulator::LampentestHF},
    {"094", &TLadegeraetSimulator::LampentestHF},
    {"098", &TLadegeraetSimulator::LampentestHF},
    {"085", &TLadegeraetSimulator::LampentestHF},
    {"105", &TLadegeraetSimulator::Lampentest},
    {"194", &TLadegeraetSimulator::SeriennummerSchreiben},
};

TLadegeraetSimulator::TLadegeraetSimulator(TSimulatorEinstellungen einstellungen, qint64 jetztMs)
    : FEinstellungen(std::move(einstellungen))
    , FStartMs(jetztMs)
    , FSeriennummer(FEinstellungen.Seriennummer)
    , FLadegeraetnummer(FEinstellungen.Seriennummer.rightJustified(SeriennummerLaenge, QLatin1Char('0')))
{
    SetzeStoerungen(FEinstellungen.Stoerungen, jetztMs);
}

void TLadegeraetSimulator::SetzeStoerungen(const TStoerungen &stoerungen, qint64 jetztMs)
{
    FEinstellungen.Stoerungen = stoerungen;
    // A new call restarts the silence window from the new jetztMs, reseeds the generator and
    // resets the answer count, so the every-n rules count from zero again.
    FStummBisMs.reset();
    if (stoerungen.StummSekunden > 0)
        FStummBisMs = jetztMs + qint64(stoerungen.StummSekunden * 1000);
    FZufall.seed(stoerungen.Saat);
    FAntworten = 0;
}

double TLadegeraetSimulator::SimulierteSekunden(qint64 jetztMs) const
{
    // For example, with Zeitraffer 60 two real seconds add 120 simulated seconds to the start
    // phase plus the offset.
    return PhasenBeginn(FEinstellungen.Startphase) + FEinstellungen.Zyklusversatz
        + double(jetztMs - FStartMs) / 1000.0 * FEinstellungen.Zeitraffer;
}

qint64 TLadegeraetSimulator::Betriebssekunden(qint64 jetztMs) const
{
    // Configured hours plus accelerated elapsed time, truncated to whole seconds.
    return qint64(FEinstellungen.Betriebsstunden * 3600
                  + double(jetztMs - FStartMs) / 1000.0 * FEinstellungen.Zeitraffer);
}

TMesswerte TLadegeraetSimulator::Messwerte(qint64 jetztMs) const
{
    TMesswerte m = Ladezyklus(SimulierteSekunden(jetztMs), FEinstellungen);
    // Test mode always reports low electrolyte.
    m.Elektrolytmangel = m.Elektrolytmangel || FTestbetrieb;
    if (FEinstellungen.Stoerungen.Geraetestoerung) {
        // The HFX numbers its phases its own way from 10 on.
        m.Phase = FEinstellungen.Art == TVolmarHFX ? GeraetestoerungHFX : Geraetestoerung;
        m.Strom = 0;
        m.Lampen = 1;
    }
    return m;
}

int TLadegeraetSimulator::Lampen(qint64 jetztMs) const
{
    // Until the test ends its bits replace the cycle's lamps. The end time is only compared and
    // never cleared.
    if (FLampentestBisMs && jetztMs < *FLampentestBisMs)
        return FLampentestBits;
    return Messwerte(jetztMs).Lampen;
}

bool TLadegeraetSimulator::PruefsummeVerfaelschen()
{
    const TStoerungen &s = FEinstellungen.Stoerungen;
    // FAntworten is already counted for this answer, so with Jede 3 answers 3, 6 and 9 are
    // falsified. Otherwise the share is drawn from the seeded generator, so the same seed repeats
    // a run.
    if (s.FalschePruefsummeJede > 0 && FAntworten % s.FalschePruefsummeJede == 0)
        return true;
    if (s.FalschePruefsummeAnteil > 0)
        return std::uniform_real_distribution<double>(0.0, 1.0)(FZufall) < s.FalschePruefsummeAnteil;
    return false;
}

std::optional<TSimAntwort> TLadegeraetSimulator::Beantworte(QStringView anfrage, qint64 jetztMs, int erlaubteMs)
{
    const TStoerungen &s = FEinstellungen.Stoerungen;
    // Port closed, permanent silence or inside the silence window: no answer at all.
    if (!FPortOffen || s.Stumm || (FStummBisMs && jetztMs < *FStummBisMs))
        return std::nullopt;
    const auto rumpf = OhnePruefsumme(anfrage);
    // The body must be "?" plus a three-character code.
    if (!rumpf || rumpf->size() < 4 || rumpf->front() != u'?')
        return std::nullopt;
    // "?105007" gives code "105" and data "007".
    const TAnfrage a{rumpf->sliced(1, 3).toString(), rumpf->sliced(4).toString(), jetztMs};
    // A radio module answers only the software version.
    if (FEinstellungen.Art == TFunkModul && a.Code != QLatin1String("002"))
        return std::nullopt;
    if (s.Ignorieren.contains(a.Code))
        return std::nullopt;
    if (erlaubteMs >= 0 && s.VerzoegerungMs > erlaubteMs)
        return std::nullopt; // the bridge gave up before the charger spoke

    TDatenquelle quelle = &TLadegeraetSimulator::Unbekannt;
    for (const TBefehl &b : Befehle)
        if (a.Code == QLatin1String(b.Code)) {
            quelle = b.Daten;
            break;
        }
    // The handler runs before the error-line check, so its effects (test mode, lamp test, charger
    // number) take hold even when the reply is replaced.
    const QString zeile = QLatin1Char('*') + a.Code + (this->*quelle)(a);

    // Only answers that get this far are counted; silenced or ignored requests are not.
    ++FAntworten;
    TSimAntwort antwort{{}, s.VerzoegerungMs, s.Geteilt, s.TeilpauseMs};
    // Every FehlerzeileJede-th answer is replaced by the error line, without a checksum.
    if (!s.Fehlerzeile.isEmpty() && FAntworten % s.FehlerzeileJede == 0) {
        antwort.Zeile = MitZeilenende({s.Fehlerzeile});
        return antwort;
    }
    QString summe = bildepruefsumme(zeile);
    if (PruefsummeVerfaelschen()) {
        const QChar letzte = summe.back();
        // The last checksum digit is raised by one modulo 10, so '9' becomes '0'.
        summe.back() = QChar(u'0' + (letzte.unicode() - u'0' + 1) % 10);
    }
    antwort.Zeile = MitZeilenende({zeile, summe});
    return antwort;
}

std::optional<TSimAntwort> TLadegeraetSimulator::ProgrammiereSeriennummer(QStringView steuerzeile)
{
    const QStringList teile = steuerzeile.toString().split(QLatin1Char('\t'));
    // Needs exactly three tab-separated parts, a non-empty serial and a three-character flags
    // field; the flags are not otherwise used.
    if (teile.size() != 3 || teile[0] != QLatin1String(pipe::ProgSerial) || teile[1].isEmpty()
        || teile[2].size() != 3)
        return std::nullopt;
    FSeriennummer = teile[1];
    // The confirmation carries its own checksum.
    return TSimAntwort{MitZeilenende({MitPruefsumme(u"*PIPE:PROGSERIAL:OK")})};
}

QString TLadegeraetSimulator::Softwareversion(const TAnfrage &) { return FEinstellungen.Software; }

QString TLadegeraetSimulator::Nenndaten(const TAnfrage &)
{
    // HF uses four-digit fields; the others use three digits plus "/0", so 48 V and 120 A give
    // "048/120/0".
    if (FEinstellungen.Art == TVolmarHF)
        return Ziffern(FEinstellungen.Nennspannung, 4) + u'/' + Ziffern(FEinstellungen.Nennstrom, 4);
    return Ziffern(FEinstellungen.Nennspannung, 3) + u'/' + Ziffern(FEinstellungen.Nennstrom, 3) + QStringLiteral("/0");
}

QString TLadegeraetSimulator::NenndatenCompact(const TAnfrage &)
{
    return Ziffern(FEinstellungen.Nennspannung, 3) + u'/' + Ziffern(FEinstellungen.Nennstrom, 3);
}

QString TLadegeraetSimulator::Variante(const TAnfrage &) { return Ziffern(FEinstellungen.Variante, 3); }

QString TLadegeraetSimulator::VarianteHFX(const TAnfrage &) { return FEinstellungen.HFXVariante + QStringLiteral("00"); }

// Only the low four lamp bits, in three digits.
QString TLadegeraetSimulator::Ampel(const TAnfrage &a) { return Ziffern(Lampen(a.JetztMs) & 15, 3); }

QString TLadegeraetSimulator::AmpelHF(const TAnfrage &a)
{
    const THFAmpel &t = VersionAusText(FEinstellungen.Software) == 302 ? AmpelHF302 : AmpelHFSonst;
    const int lampen = Lampen(a.JetztMs);
    // Orange takes precedence over green, green over yellow, yellow over red; with no lamp lit the
    // answer is Aus.
    const int code = (lampen & Orange) ? t.Orange
        : (lampen & 4)                 ? t.Gruen
        : (lampen & 2)                 ? t.Gelb
        : (lampen & 1)                 ? t.Rot
                                       : t.Aus;
    return Ziffern(code, 3);
}

QString TLadegeraetSimulator::Messwerte(const TAnfrage &a)
{
    const TMesswerte m = Messwerte(a.JetztMs);
    const QString &sw = FEinstellungen.Software;
    // A Compact with display counts its current in tenths, everyone else in hundredths.
    const bool zehntel = FEinstellungen.Art == TVolmarCompact
        && (sw.contains(QLatin1String("52938176")) || CompactartAusCode(FEinstellungen.Variante) == CA_BC_3KW
            || CompactartAusCode(FEinstellungen.Variante) == CA_BC_2KW);
    // 25.37 A gives 254 in tenths or 2537 in hundredths.
    const qint64 strom = qint64(std::lround(m.Strom * (zehntel ? 10 : 100)));
    // Voltage in millivolts, so 48.123 V gives 48123; higher values clamp to 99999.
    return Ziffern(std::lround(m.Spannung * 1000), 5) + u';' + Ziffern(strom, 5) + u';'
        + Ziffern(std::lround(m.Temperatur), 5);
}

QString TLadegeraetSimulator::SpannungHF(const TAnfrage &a) { return u' ' + Dezimal5(Messwerte(a.JetztMs).Spannung); }

QString TLadegeraetSimulator::StromHF(const TAnfrage &a) { return u' ' + Dezimal5(Messwerte(a.JetztMs).Strom); }

QString TLadegeraetSimulator::TemperaturHF(const TAnfrage &a)
{
    // Tenths of a degree: 25.4 gives "254".
    return u' ' + Ziffern(std::lround(Messwerte(a.JetztMs).Temperatur * 10), 3);
}

QString TLadegeraetSimulator::Betriebszeit(const TAnfrage &a)
{
    // Capped at the qint32 maximum, which fits in ten digits.
    return Ziffern(std::min<qint64>(Betriebssekunden(a.JetztMs), std::numeric_limits<qint32>::max()), 10);
}

QString TLadegeraetSimulator::Ladephase(const TAnfrage &a)
{
    // A Kelvor answers 020 with its operating seconds instead of the phase.
    if (FEinstellungen.Art == TKelvor)
        return Ziffern(Betriebssekunden(a.JetztMs), 10);
    return Ziffern(Messwerte(a.JetztMs).Phase, 3);
}

QString TLadegeraetSimulator::Elektrolyt(const TAnfrage &a)
{
    return Messwerte(a.JetztMs).Elektrolytmangel ? QStringLiteral("001") : QStringLiteral("000");
}

QString TLadegeraetSimulator::Ladezeit(const TAnfrage &a) { return Ziffern(Messwerte(a.JetztMs).Ladezeit, 5); }

QString TLadegeraetSimulator::Testmodus(const TAnfrage &a)
{
    // Any other data leaves test mode as it is; the answer text is empty.
    if (a.Daten == QLatin1String("001"))
        FTestbetrieb = true;
    else if (a.Daten == QLatin1String("000"))
        FTestbetrieb = false;
    return {};
}

QString TLadegeraetSimulator::LampentestKelvor(const TAnfrage &a)
{
    // A Kelvor flashes all its lamps.
    FLampentestBits = 1 | 2 | 4;
    FLampentestBisMs = a.JetztMs + LampentestMs;
    return {};
}

QString TLadegeraetSimulator::LampentestHF(const TAnfrage &a)
{
    for (const THFLampentest &t : LampentestsHF)
        if (a.Code == QLatin1String(t.Code))
            FLampentestBits = t.Lampen;
    FLampentestBisMs = a.JetztMs + LampentestMs;
    return {};
}

QString TLadegeraetSimulator::Lampentest(const TAnfrage &a)
{
    bool ok = false;
    // The first three data characters are read as a number. Invalid data leaves a running test
    // untouched; valid data keeps the low four bits.
    const int bits = a.Daten.left(3).toInt(&ok);
    if (ok) {
        FLampentestBits = bits & 15;
        FLampentestBisMs = a.JetztMs + LampentestMs;
    }
    return {};
}

QString TLadegeraetSimulator::SeriennummerSchreiben(const TAnfrage &a)
{
    // Any other length only reads back the current number.
    if (a.Daten.size() == SeriennummerLaenge)
        FLadegeraetnummer = a.Daten;
    return FLadegeraetnummer;
}

// Unknown codes answer "000".
QString TLadegeraetSimulator::Unbekannt(const TAnfrage &) { return QStringLiteral("000"); }

} // namespace linkagent
