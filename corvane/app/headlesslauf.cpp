/*
 * Runs the charger program without windows and reports what happens as timestamped lines on
 * standard output. The constructor creates the TLaderaum, which this object owns, and hooks the
 * battery-group queue. Starte wires the callbacks of the live server, the mail sender and the
 * history recorder, reports the endpoints, and registers every adopted charger. event() turns
 * DATA_UPDATE into per-charger diffs against the last reported state kept in FGemeldet, and passes
 * the traffic light to one TAmpelanzeige per charger in FAmpeln. After Beende has reset FLaderaum,
 * every event goes to QObject::event.
 */
#include "headlesslauf.h"

#include "charger/ladezustand.h"
#include "charger/usbdevice.h"
#include "discovery/usbverwalter.h"
#include "ereignisse.h"
#include "history/verlaufsschreiber.h"
#include "laderaum.h"
#include "live/liveserver.h"
#include "metrics/metrikserver.h"
#include "notify/emailbenachrichtigung.h"
#include "util/utils.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QTextStream>

#include <mutex>

namespace corvane {

namespace {
// Unknown codes are printed as "code N", and no lit lamp gives "off". For example, red and green
// lit give "red+green".
QString Lampen(TUSBKind art, int version, int code)
{
    const auto lampen = AmpelLampen(art, version, code);
    if (!lampen)
        return QStringLiteral("code %1").arg(code);
    QStringList an;
    if (lampen->Rot)
        an << QStringLiteral("red");
    if (lampen->Gelb)
        an << QStringLiteral("yellow");
    if (lampen->Gruen)
        an << QStringLiteral("green");
    if (lampen->Orange)
        an << QStringLiteral("orange");
    if (lampen->Wartungsfrei)
        an << QStringLiteral("maintenance-free");
    return an.isEmpty() ? QStringLiteral("off") : an.join(QLatin1Char('+'));
}
} // namespace

THeadlessLauf::THeadlessLauf(QObject *parent)
    : QObject(parent)
    , FLaderaum(std::make_unique<TLaderaum>(this))
{
    // An empty head means no battery is ready; if no charger matches the head, its raw text is
    // printed instead.
    FLaderaum->Ranqueue().OnKopfGeaendert = [this](int gruppe) {
        const QString kopf = FLaderaum->Ranqueue().Kopf(gruppe);
        const TUSBDevice *geraet = FLaderaum->FindeLadegeraet(kopf);
        Melde(kopf.isEmpty() ? QStringLiteral("battery group %1: no battery ready").arg(gruppe)
                             : QStringLiteral("battery group %1: take %2 next").arg(gruppe).arg(
                                   geraet ? Name(*geraet) : kopf));
    };
}

THeadlessLauf::~THeadlessLauf()
{
    Beende();
}

void THeadlessLauf::Melde(const QString &text)
{
    // Lines come from several threads; each stays whole.
    static std::mutex ausgabe;
    // The mutex is static, so it is shared by every caller, in every thread.
    std::lock_guard lock(ausgabe);
    QTextStream aus(stdout);
    aus << QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) << "  " << text << Qt::endl;
}

QString THeadlessLauf::Name(const TUSBDevice &geraet)
{
    const QString name = geraet.UserBezeichnung();
    // For example, serial FT000001 with user name "Stapler 1" gives "FT000001 (Stapler 1)"; with
    // no user name, only the serial is printed.
    return name.isEmpty() ? geraet.SerienNummer() : geraet.SerienNummer() + QStringLiteral(" (") + name + ')';
}

void THeadlessLauf::Starte()
{
    Melde(QStringLiteral("Corvane %1 without windows; settings %2")
              .arg(VersionAlsText(), FLaderaum->Einstellungen().Settingsdatei()));
    FLaderaum->ErzeugeVariablen();
    // No tile to launch the analysis software from: its server listens from the start.
    TLiveserver &live = FLaderaum->Liveserver();
    // These come from the live server's and the mail sender's threads.
    live.OnClientVerbunden = [](int clients) {
        Melde(QStringLiteral("analysis software attached (%1 connected)").arg(clients));
    };
    live.OnClientGetrennt = [](int clients) {
        Melde(QStringLiteral("analysis software detached (%1 connected)").arg(clients));
    };
    FLaderaum->Mail().SetzeBeobachter([](const TEmailBericht &bericht) {
        Melde(bericht.Erfolg ? QStringLiteral("mail \"%1\" sent to %2").arg(bericht.Betreff, bericht.Empfaenger)
                             : QStringLiteral("mail \"%1\" to %2 failed: %3")
                                   .arg(bericht.Betreff, bericht.Empfaenger, bericht.Grund));
    });
    if (live.Aktiviere())
        Melde(QStringLiteral("live server on 127.0.0.1:%1").arg(live.Port()));
    else
        Melde(QStringLiteral("live server could not listen on 127.0.0.1:%1").arg(LiveserverPort()));
    // A null Metriken() means the endpoint is switched off.
    if (const TMetrikServer *metriken = FLaderaum->Metriken())
        Melde(metriken->Lauscht()
                  ? QStringLiteral("metrics on http://%1/metrics").arg(metriken->Anschrift())
                  : QStringLiteral("metrics could not listen on %1: %2").arg(metriken->Anschrift(), metriken->Fehler()));
    else
        Melde(QStringLiteral("metrics endpoint off"));
    if (FLaderaum->ErsterStart())
        Melde(QStringLiteral("first start: no stored settings"));
    if (TVerlaufsschreiber *verlauf = FLaderaum->Verlauf()) {
        verlauf->SetzeMeldung([](const QString &text) { Melde(text); }); // from the recorder's thread
        Melde(QStringLiteral("charge history recorded in %1").arg(verlauf->Datei()));
    }
    // Entering the adopted chargers here means Kenne finds them later and never prints a second
    // "found" line for them.
    for (const auto &g : FLaderaum->USBDeviceVerwalter().USBListe()) {
        FGemeldet.insert(g.get(), {});
        Melde(QStringLiteral("charger %1 adopted: %2").arg(Name(*g), g->Bezeichnung()));
    }
}

void THeadlessLauf::Beende()
{
    // Returns early on the second call, which happens when the destructor follows an explicit
    // Beende.
    if (!FLaderaum)
        return;
    FLaderaum->Schliessen();
    FLaderaum.reset();
    // Both maps are keyed by charger addresses owned by the charger space that was just destroyed,
    // so they are emptied with it.
    FGemeldet.clear();
    FAmpeln.clear();
    Melde(QStringLiteral("settings saved, Corvane ended"));
}

bool THeadlessLauf::event(QEvent *e)
{
    // After Beende, no event reaches the charger space.
    if (!FLaderaum)
        return QObject::event(e);
    if (e->type() == DATA_UPDATE) {
        for (TUSBDevice *geraet : FLaderaum->HoleAenderungen())
            Aktualisiere(*geraet);
        return true;
    }
    if (e->type() == USBANZAHL_CHANGED) {
        MeldeNeueLadegeraete();
        return true;
    }
    // Accepted and ignored.
    if (e->type() == USBANZAHL_UPDATE)
        return true;
    return QObject::event(e);
}

void THeadlessLauf::MeldeNeueLadegeraete()
{
    for (const auto &g : FLaderaum->USBDeviceVerwalter().USBListe())
        Kenne(*g);
}

// Keyed by the device's address. The first sight of a charger prints one line and inserts a
// default entry; later calls return the stored entry.
THeadlessLauf::TGemeldet &THeadlessLauf::Kenne(const TUSBDevice &geraet)
{
    auto bekannt = FGemeldet.find(&geraet);
    if (bekannt != FGemeldet.end())
        return *bekannt;
    Melde(QStringLiteral("charger %1 found: %2, %3")
              .arg(geraet.SerienNummer(), geraet.Bezeichnung(),
                   geraet.InUserListe() ? QStringLiteral("adopted") : QStringLiteral("new, not adopted")));
    return *FGemeldet.insert(&geraet, {});
}

void THeadlessLauf::Aktualisiere(TUSBDevice &geraet)
{
    TGemeldet &alt = Kenne(geraet);
    const bool praesent = geraet.DevicePresent();
    const bool daten = geraet.DatenEinmalEmpfangen();
    const TZustandsinformationen z = geraet.AktuellerZustand();
    const QString name = Name(geraet);

    if (praesent != alt.Praesent || daten != alt.Daten)
        Melde(QStringLiteral("charger %1 %2").arg(name, praesent ? (daten ? QStringLiteral("present")
                                                                          : QStringLiteral("present (no answer yet)"))
                                                                 : QStringLiteral("lost")));
    // Phase, lamp and electrolyte are compared only while there is data. Otherwise the stored
    // values stay, so after a reconnect, changes are reported against the state from before the
    // loss.
    if (praesent && daten) {
        if (z.Zustand != alt.Zustand)
            Melde(QStringLiteral("charger %1 phase %2").arg(name, geraet.GetZustandsBezeichnung()));
        if (z.Ampelzustand != alt.Ampel)
            Melde(QStringLiteral("charger %1 traffic light %2")
                      .arg(name, Lampen(geraet.Art(), geraet.SoftwareversionInt(), z.Ampelzustand)));
        // Reported only when the value has been read: on its first read, and after that only when
        // it changes.
        if (z.Elektrolytmangelread && (!alt.ElektrolytGelesen || z.Elektrolytmangel != alt.Elektrolytmangel))
            Melde(QStringLiteral("charger %1 electrolyte %2")
                      .arg(name, z.Elektrolytmangel ? QStringLiteral("lacking") : QStringLiteral("in order")));
        alt.Zustand = z.Zustand;
        alt.Ampel = z.Ampelzustand;
        alt.Elektrolytmangel = z.Elektrolytmangel;
        alt.ElektrolytGelesen = z.Elektrolytmangelread;
    }
    // Stored only after the comparisons above, which read the old values.
    alt.Praesent = praesent;
    alt.Daten = daten;

    // What the overview tile would do with the traffic light: the green flag
    // for the battery groups and the traffic-light mail.
    auto ampel = FAmpeln.find(&geraet);
    // Each charger gets its TAmpelanzeige on its first update, and keeps it until Beende.
    if (ampel == FAmpeln.end())
        ampel = FAmpeln.insert(&geraet, TAmpelanzeige(true));
    // -1 is passed when the charger is absent or has not answered yet.
    ampel->SetzeAmpelzustand(praesent && daten ? z.Ampelzustand : -1, &geraet, FLaderaum.get());
}

} // namespace corvane
