/*
 * Holds the state of one charger behind a single mutex: most getters and setters copy a field in
 * or out under that lock through Lies and Schreib. The type is fixed at construction from the USB
 * description. The version and rated data parsed from the charger's replies decide, through
 * IstIdentifiziert, whether the worker's poll cycle still asks for the standard information.
 * Presence changes send the notifier mail and raise OnDevicePresentChange outside the lock. The
 * traffic-light setter waits until green or not-green has held for half a second before adding the
 * charger to, or removing it from, the notifier's list.
 */
#include "charger/usbdevice.h"

#include "charger/benachrichtigung.h"
#include "charger/kontext.h"
#include "charger/ladezustand.h"
#include "charger/uhr.h"
#include "charger/usbdevicethread.h"

namespace corvane {

namespace {

struct TBezeichnungsArt {
    const char *Bezeichnung;
    TUSBKind Art;
};

// Maps exact USB descriptions to a charger type, and several descriptions share one type; "Volmar
// " with its trailing space matches only that exact text.
constexpr TBezeichnungsArt BezeichnungsArten[] = {
    {"Kelvor Expert", TKelvor},        {"Power unit", TVolmarHFX},
    {"Power unit NI", TKelvor},        {"Quandor XXL", TVolmarCompact},
    {"Power unit 50 Hz", TKelvor},     {"Volmar Compact US", TVolmarCompact},
    {"Volmar Compact", TVolmarCompact}, {"Borka CHF", TVolmarCompact},
    {"USB-Funk-Modul", TFunkModul},    {"Power unit HF", TVolmarCompact},
    {"Volmar ", TVolmarCompact},       {"Volmar 2kW", TVolmarCompact},
    {"Volmar HF", TVolmarHF},
};

struct TVariantenCode {
    int Code;
    TVolmarCompactart Art;
};

// Variant codes of a Compact charger: two codes each lead to the standard and the US variant, and
// codes outside 0 to 6 fall to CompactartAusCode's default.
constexpr TVariantenCode VariantenCodes[] = {
    {0, CA_BC_STD}, {1, CA_BC_STD}, {2, CA_BC_US}, {3, CA_BC_US}, {4, CA_BC_CH}, {5, CA_BC_3KW}, {6, CA_BC_2KW},
};

// A version text "Vd.dd..." as a number: 3.02 gives 302, 2.0 gives 200.
int SoftwareversionAlsZahl(const QString &text)
{
    // Skips the leading letter, takes four characters, then drops the second one, the dot: "V3.02"
    // gives "3.02", then "302". A shorter result is padded with zeros to three digits.
    QString ziffern = text.mid(1, 4).trimmed();
    ziffern.remove(1, 1);
    while (ziffern.size() < 3)
        ziffern += QLatin1Char('0');
    bool ok = false;
    const int zahl = ziffern.toInt(&ok);
    // Text that is not a number gives 0, which IstIdentifiziert treats as no version read yet.
    return ok ? zahl : 0;
}

int ZahlOderNull(const QString &text)
{
    bool ok = false;
    // An empty or non-numeric field gives 0 rather than failing, and a rated current of 0 keeps
    // the record unidentified.
    const int zahl = text.toInt(&ok);
    return ok ? zahl : 0;
}

// Half a second in the day units of TDateTime; the green and not-green debounce compares time
// differences against it.
constexpr TDateTime HalbeSekunde = 0.5 / SekundenProTag;

} // namespace

TUSBKind ArtAusBezeichnung(const QString &Bezeichnung)
{
    // Only an exact, case-sensitive match counts; an unknown description gives TUnknown.
    for (const TBezeichnungsArt &eintrag : BezeichnungsArten)
        if (Bezeichnung == QLatin1String(eintrag.Bezeichnung))
            return eintrag.Art;
    return TUnknown;
}

TVolmarCompactart CompactartAusCode(qint64 code)
{
    for (const TVariantenCode &eintrag : VariantenCodes)
        if (eintrag.Code == code)
            return eintrag.Art;
    // An unknown code falls back to the standard variant, which differs from the member's initial
    // CA_BC_US.
    return CA_BC_STD;
}

TUSBDevice::TUSBDevice(const QString &Bezeichnung, TLadegeraetKontext &kontext)
    : FKontext(kontext)
    , FBezeichnung(Bezeichnung)
    , FArt(ArtAusBezeichnung(Bezeichnung))
{
    AngezeigteWerte_ = InitialeAnzeigewerte(FArt);
    // The single layout's left edge takes the current Versatz_, which then moves on by 10.
    AngezeigteWerte_.Fensterposition.Left = Versatz_;
    Versatz_ += 10;
    // The group layout starts as a copy of the single one, position included.
    AngezeigteWerteInGruppe_ = AngezeigteWerte_;
    // Built after every field is initialised, as the worker keeps a reference back to this record
    // and creates its bridge link in its own constructor.
    FVerbindung = std::make_unique<TUSBDeviceThread>(*this, kontext);
}

TUSBDevice::~TUSBDevice()
{
    // The worker's last cycle still calls into this record: end it while the
    // worker is reachable, then let go of it.
    FVerbindung->Stoppe();
    FVerbindung.reset();
}

TUSBKind TUSBDevice::Art() const { return Lies(FArt); }
TVolmarCompactart TUSBDevice::Compactart() const { return Lies(FCompactart); }
void TUSBDevice::SetzeCompactart(TVolmarCompactart Value) { Schreib(FCompactart, Value); }
QString TUSBDevice::SerienNummer() const { return Lies(fSerienNummer); }

void TUSBDevice::SetzeSerienNummer(const QString &Value)
{
    // The serial is stored before the worker moves its link. Starte starts the poll thread only on
    // its first call, so a later serial just moves the link to a new port.
    Schreib(fSerienNummer, Value);
    FVerbindung->SetzeSerienNummer(Value);
    FVerbindung->Starte();
}

QString TUSBDevice::SoftwareversionAsString() const { return Lies(FSoftwareVersionAsString); }

void TUSBDevice::SetzeSoftwareversionAsString(const QString &Value)
{
    std::lock_guard lock(FLock);
    FSoftwareVersionAsString = Value;
    // Computed here under the same lock as the version text. SetzeCompactart does not recompute
    // it, so the variant counts only if it was set before the version text.
    fMitDisplay = Value.contains(QLatin1String("52938176")) || FCompactart == CA_BC_3KW || FCompactart == CA_BC_2KW;
    FSoftwareversionInt = SoftwareversionAlsZahl(Value);
}

int TUSBDevice::SoftwareversionInt() const { return Lies(FSoftwareversionInt); }
bool TUSBDevice::MitDisplay() const { return Lies(fMitDisplay); }
QString TUSBDevice::NennDaten() const { return Lies(fNennDaten); }

void TUSBDevice::SetzeNennDaten(const QString &Value)
{
    std::lock_guard lock(FLock);
    fNennDaten = Value;
    // HF chargers report four-digit fields at offsets 0 and 5, the others three-digit fields at 0
    // and 4: "230 050" gives voltage 230 and current 50.
    if (FArt == TVolmarHF) {
        FNennspannung = ZahlOderNull(Value.mid(0, 4));
        FNennstrom = ZahlOderNull(Value.mid(5, 4));
    } else {
        FNennspannung = ZahlOderNull(Value.mid(0, 3));
        FNennstrom = ZahlOderNull(Value.mid(4, 3));
    }
}

int TUSBDevice::NennStrom() const { return Lies(FNennstrom); }
int TUSBDevice::NennSpannung() const { return Lies(FNennspannung); }
bool TUSBDevice::StandardInformationGelesen() const { return Lies(StandardInformationGelesen_); }

bool TUSBDevice::IstIdentifiziert() const
{
    std::lock_guard lock(FLock);
    // All three are read under one lock, so the answer reflects a single moment; any of them unset
    // keeps the poll cycle asking for the standard information.
    return FSoftwareversionInt != 0 && FNennstrom != 0 && StandardInformationGelesen_;
}

bool TUSBDevice::DevicePresent() const { return Lies(fDevicePresent); }

void TUSBDevice::SetzeDevicePresent(bool Value)
{
    bool geaendert = false;
    {
        std::lock_guard lock(FLock);
        // Only a real change raises the mail and the event; setting true again just refreshes the
        // timestamp below.
        geaendert = Value != fDevicePresent;
        fDevicePresent = Value;
    }
    // Handlers run after the lock is released, because a handler that calls a getter would
    // otherwise block on the non-recursive FLock already held by this thread.
    if (geaendert) {
        if (FKontext.Benachrichtigung)
            FKontext.Benachrichtigung->SendeVerbindungsEmail(*this);
        if (OnDevicePresentChange)
            OnDevicePresentChange(this);
    }
    // After the mail, so that the mail of the very first presence still sees 0.
    if (Value)
        Schreib(ZeitpunktLetzteAktiveVerbindung_, FKontext.Uhr.Jetzt());
}

bool TUSBDevice::DeviceAmUSBerkannt() const { return Lies(fDeviceAmUSBerkannt); }
void TUSBDevice::SetzeDeviceAmUSBerkannt(bool Value) { Schreib(fDeviceAmUSBerkannt, Value); }
TZustandsinformationen TUSBDevice::AktuellerZustand() const { return Lies(AktuellerZustand_); }
void TUSBDevice::SetzeAktuellerZustand(const TZustandsinformationen &Value) { Schreib(AktuellerZustand_, Value); }

QString TUSBDevice::GetZustandsBezeichnung() const
{
    // Copies type and state under the lock and releases it before building the text, so the lookup
    // runs without holding FLock.
    std::unique_lock lock(FLock);
    const TUSBKind art = FArt;
    const int zustand = AktuellerZustand_.Zustand;
    lock.unlock();
    return ZustandsBezeichnung(art, zustand);
}

TDateTime TUSBDevice::ZeitpunktAbmeldung() const { return Lies(ZeitpunktAbmeldung_); }
TDateTime TUSBDevice::retriggerzeit() const { return Lies(retriggerzeit_); }
TDateTime TUSBDevice::ZeitpunktLetzteAktiveVerbindung() const { return Lies(ZeitpunktLetzteAktiveVerbindung_); }
void TUSBDevice::SetzeZeitpunktLetzteAktiveVerbindung(TDateTime Value) { Schreib(ZeitpunktLetzteAktiveVerbindung_, Value); }
bool TUSBDevice::DatenEinmalEmpfangen() const { return Lies(DatenEinmalEmpfangen_); }
void TUSBDevice::SetzeDatenEinmalEmpfangen() { Schreib(DatenEinmalEmpfangen_, true); }

bool TUSBDevice::Ampelgreen() const { return Lies(fAmpelgreen); }

void TUSBDevice::SetzeAmpelgreen(bool Value)
{
    // The flag is stored at once; the notifier's list changes only after the new colour has held
    // for more than half a second.
    Schreib(fAmpelgreen, Value);
    if (Value)
        SetBatteryGreen();
    else
        SetBatteryNotGreen();
}

void TUSBDevice::SetBatteryGreen()
{
    const TDateTime jetzt = FKontext.Uhr.Jetzt();
    {
        std::lock_guard lock(FLock);
        // A zero stamp marks the start of a green phase. Green at t returns, and so does green
        // again at t+0.3 s; at t+0.6 s the not-green stamp is cleared and the charger is added.
        if (fDateTimeStateGreen == 0)
            fDateTimeStateGreen = jetzt;
        if (jetzt - fDateTimeStateGreen <= HalbeSekunde)
            return;
        // Cleared only after green has held, so a brief green flicker does not restart the count
        // of a running not-green phase.
        fDateTimeStateNotGreen = 0;
    }
    if (FKontext.Benachrichtigung)
        FKontext.Benachrichtigung->AddCharger2RanqueueList(*this);
}

void TUSBDevice::SetBatteryNotGreen()
{
    const TDateTime jetzt = FKontext.Uhr.Jetzt();
    {
        std::lock_guard lock(FLock);
        // Mirrors SetBatteryGreen: half a second of not-green clears the green stamp and removes
        // the charger from the list, outside the lock.
        if (fDateTimeStateNotGreen == 0)
            fDateTimeStateNotGreen = jetzt;
        if (jetzt - fDateTimeStateNotGreen <= HalbeSekunde)
            return;
        fDateTimeStateGreen = 0;
    }
    if (FKontext.Benachrichtigung)
        FKontext.Benachrichtigung->RemoveChargerFromRanqueueList(*this);
}

TDateTime TUSBDevice::DateTimeStateGreen() const { return Lies(fDateTimeStateGreen); }
TDateTime TUSBDevice::DateTimeStateNotGreen() const { return Lies(fDateTimeStateNotGreen); }
void TUSBDevice::SetzeDateTimeStateGreen(TDateTime Value) { Schreib(fDateTimeStateGreen, Value); }
void TUSBDevice::SetzeDateTimeStateNotGreen(TDateTime Value) { Schreib(fDateTimeStateNotGreen, Value); }

QString TUSBDevice::UserBezeichnung() const { return Lies(FUserBezeichnung); }
void TUSBDevice::SetzeUserBezeichnung(const QString &Value) { Schreib(FUserBezeichnung, Value); }
QString TUSBDevice::UserBezeichnung2() const { return Lies(FUserBezeichnnung2); }
void TUSBDevice::SetzeUserBezeichnung2(const QString &Value) { Schreib(FUserBezeichnnung2, Value); }
QString TUSBDevice::UserGruppe() const { return Lies(FUserGruppe); }
void TUSBDevice::SetzeUserGruppe(const QString &Value) { Schreib(FUserGruppe, Value); }
QString TUSBDevice::UserKommentar() const { return Lies(FUserKommenatr); }
void TUSBDevice::SetzeUserKommentar(const QString &Value) { Schreib(FUserKommenatr, Value); }
QString TUSBDevice::UserBild() const { return Lies(fUserBild); }
void TUSBDevice::SetzeUserBild(const QString &Value) { Schreib(fUserBild, Value); }
QString TUSBDevice::UserbildGruppe() const { return Lies(fUserbildGruppe); }
void TUSBDevice::SetzeUserbildGruppe(const QString &Value) { Schreib(fUserbildGruppe, Value); }
int TUSBDevice::Batteriegruppe() const { return Lies(fBatteriegruppe); }
void TUSBDevice::SetzeBatteriegruppe(int Value) { Schreib(fBatteriegruppe, Value); }
bool TUSBDevice::InUserListe() const { return Lies(InUserListe_); }
void TUSBDevice::SetzeInUserListe(bool Value) { Schreib(InUserListe_, Value); }
bool TUSBDevice::InGruppeAngezeigt() const { return Lies(InGruppeAngezeigt_); }
void TUSBDevice::SetzeInGruppeAngezeigt(bool Value) { Schreib(InGruppeAngezeigt_, Value); }
int TUSBDevice::Versatz() const { return Lies(Versatz_); }
void TUSBDevice::SetzeVersatz(int Value) { Schreib(Versatz_, Value); }

TAngezeigteWerte TUSBDevice::AngezeigteWerte() const { return Lies(AngezeigteWerte_); }
void TUSBDevice::SetzeAngezeigteWerte(const TAngezeigteWerte &Value) { Schreib(AngezeigteWerte_, Value); }
TAngezeigteWerte TUSBDevice::AngezeigteWerteInGruppe() const { return Lies(AngezeigteWerteInGruppe_); }
void TUSBDevice::SetzeAngezeigteWerteInGruppe(const TAngezeigteWerte &Value) { Schreib(AngezeigteWerteInGruppe_, Value); }

void TUSBDevice::SetzeFensterposition(bool inGruppe, qint32 Left, qint32 Top)
{
    std::lock_guard lock(FLock);
    // Only Left and Top of the chosen layout change, under one lock, so a reader never sees one
    // coordinate updated without the other.
    TAnzeigeInformationen &position = (inGruppe ? AngezeigteWerteInGruppe_ : AngezeigteWerte_).Fensterposition;
    position.Left = Left;
    position.Top = Top;
}

} // namespace corvane
