/*
 * Keeps the list of accepted HID chargers, each with one serial line, and carries text lines to
 * the chosen charger in fixed-size output reports. HidCtlDeviceChange clears both lists and hands
 * each device to HidCtlEnumerate. HidCtlEnumerate opens each accepted device and, for the
 * serial-carrying kind, asks it for its serial through HoleHidSeriennummer, which runs
 * HidBefehlAusfuehren on the device just appended. CurrentDevice is the one pointer every exchange
 * uses: enumeration moves it, and Seriennummer2Hid then sets it by MeineSeriennummer. Stand copies
 * the state out for other readers, and every read waits in slices so that the abort flag is
 * checked between them.
 */
#include "service/hidterminal.h"

#include "charger/befehle.h"
#include "service/servicelog.h"

#include <QElapsedTimer>
#include <QRandomGenerator>

namespace corvane {

namespace {
// Seven text characters fit between the report id in byte 0 and the count in the last byte of a
// 9-byte report.
constexpr int ZeichenProReport = 7;
constexpr int ReportLaenge = 9;
// Slice of one blocking read, so that a shutdown is noticed quickly.
constexpr int LeseScheibe = 50;

// Matched as substrings of the product name, case-sensitively.
constexpr const char *HidProdukte[] = {"Power unit", "Power unit NI", "Volmar Compact"};

// Milliseconds since the first call; the function-local static timer is started once, on first
// use, and C++ makes that initialisation thread-safe.
qint64 SteadyMillisekunden()
{
    static QElapsedTimer uhr = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return uhr.elapsed();
}

// Default source of a new serial: twelve characters, each a digit 0-9 drawn from Qt's global
// generator.
QString ZwoelfZufallsziffern()
{
    QString ziffern;
    for (int i = 0; i < 12; ++i)
        ziffern += QChar(u'0' + QRandomGenerator::global()->bounded(10));
    return ziffern;
}
} // namespace

bool IstAkzeptiertesHidProdukt(const QString &produkt)
{
    if (produkt.isEmpty())
        return false;
    for (const char *p : HidProdukte)
        if (produkt.contains(QLatin1String(p)))
            return true;
    return false;
}

// "Power unit NI" contains "Power unit" too, so both Power unit kinds count as serial-carrying and
// "Volmar Compact" does not.
bool HatHidSeriennummer(const QString &produkt)
{
    return produkt.contains(u"Power unit");
}

// Example: "ABCDEFGHIJ" gives two reports, 0,'A'..'G',7 and 0,'H','I','J',0,0,0,0,3; an empty text
// gives no report at all. A character above 0xFF keeps only its low byte.
QList<QByteArray> HidAusgabeReports(const QString &text)
{
    QList<QByteArray> reports;
    for (qsizetype von = 0; von < text.size(); von += ZeichenProReport) {
        const QStringView stueck = QStringView(text).mid(von, ZeichenProReport);
        QByteArray report(ReportLaenge, '\0');
        for (qsizetype i = 0; i < stueck.size(); ++i)
            report[1 + i] = char(stueck[i].unicode() & 0xff);
        report[ReportLaenge - 1] = char(stueck.size());
        reports.append(report);
    }
    return reports;
}

// An abort pointer of null makes Abgebrochen return false, so exchanges then run to their
// time-out.
THidTerminal::THidTerminal(THidTransport &transport, TMillisekunden uhr, TZufall zufall, const std::atomic<bool> *abbruch)
    : FTransport(transport)
    , FUhr(uhr ? std::move(uhr) : TMillisekunden(SteadyMillisekunden))
    , FZufall(zufall ? std::move(zufall) : TZufall(ZwoelfZufallsziffern))
    , FAbbruch(abbruch)
{
}

THidTerminal::~THidTerminal() = default;

void THidTerminal::HidCtlDeviceChange(const QList<THidGeraeteInfo> &geraete)
{
    // CurrentDevice points into FDevListBox's unique_ptrs, so it is dropped before clearing
    // destroys the devices it points to.
    CurrentDevice = nullptr;
    FDevListBox.clear();
    FPseudoseriennummern.clear();
    FAnzahlDevices = 0;
    for (const THidGeraeteInfo &info : geraete) {
        if (Abgebrochen())
            break;
        HidCtlEnumerate(info);
    }
    // The status is set even when an abort cut the loop short, and Seriennummer2Hid then replaces
    // the CurrentDevice left by the last enumeration.
    FStatus = Aufgezaehlt;
    Seriennummer2Hid();
}

void THidTerminal::HidCtlEnumerate(const THidGeraeteInfo &info)
{
    if (!IstAkzeptiertesHidProdukt(info.Produkt))
        return;
    // The count and the row are added even when Oeffnen returns nullptr; the serial exchange then
    // cannot run and the line becomes "Power unit".
    ++FAnzahlDevices;
    FDevListBox.push_back({info.Produkt, FTransport.Oeffnen(info)});
    if (HatHidSeriennummer(info.Produkt)) {
        const QString seriennummer = HoleHidSeriennummer();
        // A serial already in the list is not added a second time, so the serial list can end up
        // shorter than the device list.
        if (!FPseudoseriennummern.contains(seriennummer))
            FPseudoseriennummern.append(seriennummer);
    } else {
        // Compact chargers always add an empty line, duplicates included.
        FPseudoseriennummern.append(QString());
    }
    CurrentDevice = FDevListBox.back().Geraet.get();
}

THidStand THidTerminal::Stand() const
{
    THidStand stand;
    stand.AnzahlDevices = FAnzahlDevices;
    for (const TGeraetezeile &zeile : FDevListBox)
        stand.Beschreibungen.append(zeile.Produkt);
    stand.Seriennummern = FPseudoseriennummern;
    stand.Status = FStatus;
    // AktuellesGeraet stays -1 when CurrentDevice is null or belongs to no row.
    for (size_t zeile = 0; zeile < FDevListBox.size(); ++zeile)
        if (CurrentDevice && FDevListBox[zeile].Geraet.get() == CurrentDevice)
            stand.AktuellesGeraet = int(zeile);
    return stand;
}

void THidTerminal::sendeDaten(const QString &text)
{
    if (!CurrentDevice)
        return;
    for (const QByteArray &report : HidAusgabeReports(text))
        if (!CurrentDevice->SchreibeReport(report))
            return;
}

bool THidTerminal::HidBefehlAusfuehren(const QString &zeile, bool abschneiden, quint16 timeout)
{
    // A device that could not be checked out can never answer.
    if (!CurrentDevice)
        return false;
    const QString schluessel = AntwortSchluessel(zeile);
    for (int sendung = 0; sendung < SendungenProBefehl; ++sendung) {
        // Cleared on every send so that a partial answer to an earlier send cannot join the next
        // one.
        empfangspuffer.clear();
        sendeDaten(zeile + QStringLiteral("\r\n"));
        const qint64 start = FUhr();
        // Each read waits for what is left of the time-out, at most LeseScheibe: with timeout 1000
        // and 980 ms gone, it waits 20 ms. A read with no data in time only loops again.
        for (qint64 vergangen = 0; vergangen < timeout; vergangen = FUhr() - start) {
            if (Abgebrochen())
                return false;
            const std::optional<QByteArray> daten
                = CurrentDevice->LeseReport(int(std::min<qint64>(timeout - vergangen, LeseScheibe)));
            if (!daten)
                break; // the device is gone: nothing more can arrive for this send
            empfangspuffer += QString::fromLatin1(*daten);
            // Text from the first NUL on is dropped, because unused report bytes are zero.
            const qsizetype null = empfangspuffer.indexOf(QChar(0));
            if (null >= 0)
                empfangspuffer.truncate(null);
            // Fehlerzeile and Angenommen leave the answer in empfangspuffer. Verworfen clears the
            // buffer and waits on within the same send. A command can therefore take up to
            // SendungenProBefehl times the timeout.
            switch (PruefeAntwort(empfangspuffer, schluessel, abschneiden)) {
            case Abgleich::Fehlerzeile:
            case Abgleich::Angenommen:
                return true;
            case Abgleich::Verworfen:
                empfangspuffer.clear();
                break;
            case Abgleich::Warten:
                break;
            }
        }
    }
    return false;
}

QString THidTerminal::Empfange(quint16 timeout)
{
    // Cleared first, so a caller without a current device gets an empty string.
    empfangspuffer.clear();
    if (!CurrentDevice)
        return empfangspuffer;
    const qint64 start = FUhr();
    for (qint64 vergangen = 0; vergangen < timeout && !Abgebrochen(); vergangen = FUhr() - start) {
        const std::optional<QByteArray> daten
            = CurrentDevice->LeseReport(int(std::min<qint64>(timeout - vergangen, LeseScheibe)));
        if (!daten)
            break;
        empfangspuffer += QString::fromLatin1(*daten);
        const qsizetype null = empfangspuffer.indexOf(QChar(0));
        if (null >= 0)
            empfangspuffer.truncate(null);
        // Stops at the first CR LF; text after it from the same report stays in the returned
        // buffer.
        if (empfangspuffer.contains(QLatin1String("\r\n")))
            break;
    }
    return empfangspuffer;
}

QString THidTerminal::HoleHidSeriennummer()
{
    // Exchanges go to CurrentDevice, so it is pointed at the row HidCtlEnumerate just appended.
    CurrentDevice = FDevListBox.empty() ? nullptr : FDevListBox.back().Geraet.get();
    QString zeile = MitPruefsumme(u"?094");
    QString seriennummer = KeineSeriennummer;
    // Ends once a serial other than KeineSeriennummer is had, after at most SeriennummerVersuche
    // attempts.
    for (int versuch = 0; versuch < SeriennummerVersuche && seriennummer == KeineSeriennummer; ++versuch) {
        if (Abgebrochen())
            break;
        if (!HidBefehlAusfuehren(zeile, true, SeriennummerTimeout))
            continue;
        const QString gelesen = Feld(empfangspuffer, 5, 16);
        // Twelve zeros mean the charger has no serial yet.
        if (gelesen != QLatin1String("000000000000")) {
            seriennummer = gelesen;
            continue;
        }
        // No serial programmed yet: give the charger one of our own.
        zeile = MitPruefsumme(QStringLiteral("?194") + FZufall());
        if (HidBefehlAusfuehren(zeile, true, SeriennummerTimeout))
            seriennummer = Feld(empfangspuffer, 5, 16);
    }
    if (seriennummer == KeineSeriennummer)
        qCInfo(lcService) << "HID charger gave no serial number";
    return seriennummer;
}

void THidTerminal::Seriennummer2Hid()
{
    Caption = MeineSeriennummer;
    CurrentDevice = nullptr;
    const qsizetype zeile = FPseudoseriennummern.indexOf(MeineSeriennummer);
    // Bounds-checked against the device list because the serial list can differ in length from it.
    if (zeile >= 0 && zeile < qsizetype(FDevListBox.size()))
        CurrentDevice = FDevListBox[size_t(zeile)].Geraet.get();
}

void THidTerminal::WaehleGeraet(int index)
{
    CurrentDevice = index >= 0 && size_t(index) < FDevListBox.size() ? FDevListBox[size_t(index)].Geraet.get()
                                                                     : nullptr;
}

void THidTerminal::ErsetzeSeriennummer(const QString &alt, const QString &neu)
{
    const qsizetype zeile = FPseudoseriennummern.indexOf(alt);
    // Only the first matching line is replaced; an unknown `alt` changes nothing.
    if (zeile >= 0)
        FPseudoseriennummern[zeile] = neu;
}

} // namespace corvane
