/*
 * Turns a simulated adapter's bus file entry into simulator settings. The charger kind comes from
 * the adapter description and selects a row of default software text and nominal ratings. JSON
 * keys override those defaults, numbers are clamped to fixed ranges, and the nested fault object
 * is read separately. The software text can add a display marker and can turn a Kelvor into an
 * HFX.
 */
#include "simulatoreinstellungen.h"

#include "charger/usbdevice.h"

#include <QJsonArray>

#include <iterator>

namespace linkagent {

using namespace corvane;

namespace {

// What a charger of each type reports when the bus file says nothing more.
struct TVorgabe {
    TUSBKind Art;
    const char *Software;
    int Nennspannung;
    int Nennstrom;
};

// Looked up by kind. A row's software text and ratings are used only when the entry has no key of
// its own for them.
constexpr TVorgabe Vorgaben[] = {
    {TFunkModul, "V1.10 USB-Funk-Modul", 0, 0},
    {TKelvor, "V2.10 Kelvor Expert", 48, 100},
    {TVolmarHF, "V3.02 Volmar HF", 48, 100},
    {TVolmarCompact, "V1.35 Volmar Compact", 24, 80},
    {TVolmarHFX, "V1.05 HFX", 48, 80},
    {TUnknown, "V1.00", 0, 0},
};

constexpr const char *HFXKennung = "61470385";
constexpr const char *DisplayKennung = "52938176";

} // namespace

int VersionAusText(const QString &text)
{
    // Takes up to four characters after the leading letter, drops the second of them and pads to
    // three digits. For example "V2.10 ..." gives "2.10", then "210", so 210, and "V3" gives "3",
    // padded to "300".
    QString ziffern = text.mid(1, 4).trimmed();
    ziffern.remove(1, 1);
    while (ziffern.size() < 3)
        ziffern.append(QLatin1Char('0'));
    bool ok = false;
    const int wert = ziffern.toInt(&ok);
    // Text that is not digits after this gives 0.
    return ok ? wert : 0;
}

TStoerungen LeseStoerungen(const QJsonObject &eintrag)
{
    const QJsonObject f = eintrag.value(QLatin1String("faults")).toObject();
    TStoerungen s;
    s.Stumm = f.value(QLatin1String("silent")).toBool(false);
    s.StummSekunden = f.value(QLatin1String("silentSeconds")).toDouble(0);
    s.FalschePruefsummeJede = f.value(QLatin1String("badChecksumEvery")).toInt(0);
    s.FalschePruefsummeAnteil = f.value(QLatin1String("badChecksumProbability")).toDouble(0);
    // A missing seed becomes 1.
    s.Saat = quint32(f.value(QLatin1String("seed")).toInteger(1));
    s.Fehlerzeile = f.value(QLatin1String("failureLine")).toString();
    // Clamped to at least 1; a missing key also gives 1.
    s.FehlerzeileJede = std::max(1, f.value(QLatin1String("failureEvery")).toInt(1));
    // The delay is bounded to ten minutes and the split pause to ten seconds; the split pause
    // defaults to 30 ms.
    s.VerzoegerungMs = std::clamp(f.value(QLatin1String("delayMs")).toInt(0), 0, 600000);
    s.Geteilt = f.value(QLatin1String("split")).toBool(false);
    s.TeilpauseMs = std::clamp(f.value(QLatin1String("splitPauseMs")).toInt(30), 0, 10000);
    s.Geraetestoerung = f.value(QLatin1String("deviceFault")).toBool(false);
    for (const QJsonValue &code : f.value(QLatin1String("ignore")).toArray()) {
        QString text = code.toString();
        // Codes may be written with or without the leading '?'. Only the first three characters
        // are kept, so "?194X" and "194" both store "194".
        if (text.startsWith(QLatin1Char('?')))
            text.remove(0, 1);
        s.Ignorieren.append(text.left(3));
    }
    return s;
}

TSimulatorEinstellungen LeseSimulatorEinstellungen(const QString &seriennummer, const QString &beschreibung,
                                                   const QJsonObject &eintrag)
{
    TSimulatorEinstellungen e;
    e.Seriennummer = seriennummer;
    e.Beschreibung = beschreibung;
    const TUSBKind art = ArtAusBezeichnung(beschreibung);
    const TVorgabe *vorgabe = std::find_if(std::begin(Vorgaben), std::end(Vorgaben),
                                           [art](const TVorgabe &v) { return v.Art == art; });
    e.Software = eintrag.value(QLatin1String("software")).toString(QLatin1String(vorgabe->Software));
    // The display marker is appended only when the software text does not already contain it.
    if (eintrag.value(QLatin1String("display")).toBool(false) && !e.Software.contains(QLatin1String(DisplayKennung)))
        e.Software += QLatin1Char(' ') + QLatin1String(DisplayKennung);
    // Only a Kelvor is switched to HFX by the marker in its software text; other kinds stay as the
    // description gave them.
    e.Art = (art == TKelvor && e.Software.contains(QLatin1String(HFXKennung))) ? TVolmarHFX : art;
    e.Variante = std::clamp(eintrag.value(QLatin1String("variant")).toInt(1), 0, 999);
    const QString hfx = eintrag.value(QLatin1String("hfxVariant")).toString(QStringLiteral("b"));
    // An empty string also falls back to 'b', and only the first character of a longer one counts.
    e.HFXVariante = hfx.isEmpty() ? QChar(u'b') : hfx.front();
    e.Nennspannung = std::clamp(eintrag.value(QLatin1String("nominalVoltage")).toInt(vorgabe->Nennspannung), 0, 999);
    e.Nennstrom = std::clamp(eintrag.value(QLatin1String("nominalCurrent")).toInt(vorgabe->Nennstrom), 0, 999);
    // The timescale defaults to 60 and is clamped to the range 0 to 1e6.
    e.Zeitraffer = std::clamp(eintrag.value(QLatin1String("timescale")).toDouble(60), 0.0, 1e6);
    e.Startphase = eintrag.value(QLatin1String("startPhase")).toInt(0);
    // Negative offsets become 0, and negative operating hours too; operating hours default to
    // 1000.
    e.Zyklusversatz = std::max(0.0, eintrag.value(QLatin1String("cycleOffset")).toDouble(0));
    e.Betriebsstunden = std::max(0.0, eintrag.value(QLatin1String("operatingHours")).toDouble(1000));
    // The electrolyte alarm period defaults to 3, and negative values become 0.
    e.ElektrolytalarmJeder = std::max(0, eintrag.value(QLatin1String("electrolyteAlarmEvery")).toInt(3));
    e.Wartungsfrei = eintrag.value(QLatin1String("maintenanceFree")).toBool(false);
    e.Stoerungen = LeseStoerungen(eintrag);
    return e;
}

} // namespace linkagent
