/*
 * Connects the bridge to a local port and passes lines between it and a TGegenstelle. Start arms
 * the owner check and calls Verbinde, which starts a connect and waits on a write notifier;
 * VerbindungFertig then swaps that notifier for a read notifier. Lesen splits incoming bytes into
 * lines through FPuffer, and Verarbeite hands ":PIPE:" lines to Steuerzeile and every other line,
 * without its timeout prefix, to the Gegenstelle. Answers come back through the Senden signal and
 * are written at once. Every failure ends in Getrennt, which closes the socket and restarts the
 * one-shot retry timer.
 */
#include "bruecke.h"

#include "charger/befehle.h"
#include "protokollierung.h"
#include "prozesse.h"


namespace linkagent {

namespace {

// One control line, matched exactly, and the Gegenstelle member it calls.
struct TSteuerbefehl {
    const char *Zeile;
    void (TGegenstelle::*Aktion)();
};

constexpr TSteuerbefehl Steuerbefehle[] = {
    {corvane::pipe::ClosePort, &TGegenstelle::SchliessePort},
    {corvane::pipe::OpenPort, &TGegenstelle::OeffnePort},
    {corvane::pipe::Enumerate, &TGegenstelle::Suche},
};

constexpr QByteArrayView PipePraefix = ":PIPE:";
constexpr QByteArrayView ZeitPraefix = "SETTIMEOUT";
// The ten characters of "SETTIMEOUT" plus five digits; the request starts right after them.
constexpr qsizetype ZeitPraefixLaenge = 15;

} // namespace

std::pair<QByteArray, int> OhneZeitvorgabe(const QByteArray &zeile)
{
    // A line shorter than prefix plus digits is returned whole, with -1.
    if (!zeile.startsWith(ZeitPraefix) || zeile.size() < ZeitPraefixLaenge)
        return {zeile, -1};
    const QByteArray ziffern = zeile.mid(ZeitPraefix.size(), 5);
    // The digit check rejects what toInt would still take, such as a sign in "SETTIMEOUT-0100".
    // "SETTIMEOUT00250?002…" gives ("?002…", 250).
    bool ok = std::all_of(ziffern.cbegin(), ziffern.cend(), [](char c) { return c >= '0' && c <= '9'; });
    const int ms = ok ? ziffern.toInt(&ok) : -1;
    if (!ok)
        return {zeile, -1};
    return {zeile.mid(ZeitPraefixLaenge), ms};
}

TBruecke::TBruecke(quint16 port, qint64 besitzer, int besitzerPruefungMs, TGegenstelle *gegenstelle, QObject *parent)
    : QObject(parent)
    , FPort(port)
    , FBesitzer(besitzer)
    , FGegenstelle(gegenstelle)
{
    // The bridge becomes the parent, but the destructor deletes it explicitly before QObject's
    // child cleanup runs.
    FGegenstelle->setParent(this);
    connect(FGegenstelle, &TGegenstelle::Senden, this, &TBruecke::Senden);
    FWiederholung.setSingleShot(true);
    FWiederholung.setInterval(WiederholungMs);
    connect(&FWiederholung, &QTimer::timeout, this, &TBruecke::Verbinde);
    FBesitzerTimer.setInterval(besitzerPruefungMs);
    connect(&FBesitzerTimer, &QTimer::timeout, this, &TBruecke::PruefeBesitzer);
}

TBruecke::~TBruecke()
{
    delete FGegenstelle;
}

void TBruecke::Start()
{
    // An interval of 0 leaves the owner timer stopped for good.
    if (FBesitzer > 0 && FBesitzerTimer.interval() > 0) {
        FBesitzerTimer.start();
        // The first check runs at once instead of one interval later.
        PruefeBesitzer();
    }
    Verbinde();
}

void TBruecke::Verbinde()
{
    // Verbinde is also the retry slot. A valid socket means a connect is already pending or up.
    if (FSocket.Gueltig())
        return;
    FSocket = corvane::TLokalSocket::Verbinde(FPort);
    if (!FSocket.Gueltig()) {
        FWiederholung.start();
        return;
    }
    // Writability marks the end of the connect, whether it worked or not. VerbindungFertig checks
    // which.
    FSchreibbar = std::make_unique<QSocketNotifier>(qintptr(FSocket.Nummer()), QSocketNotifier::Write);
    connect(FSchreibbar.get(), &QSocketNotifier::activated, this, &TBruecke::VerbindungFertig);
}

void TBruecke::VerbindungFertig()
{
    // Off before its socket may close; not deleted inside its own signal.
    FSchreibbar->setEnabled(false);
    FSchreibbar.release()->deleteLater();
    if (!FSocket.Verbunden()) {
        // A failed connect takes the same path as a dropped one: close, then retry.
        Getrennt();
        return;
    }
    // Drops any partial line left from an earlier connection.
    FPuffer = {};
    FLesbar = std::make_unique<QSocketNotifier>(qintptr(FSocket.Nummer()), QSocketNotifier::Read);
    connect(FLesbar.get(), &QSocketNotifier::activated, this, &TBruecke::Lesen);
    qCInfo(lcBruecke) << "connected to port" << FPort;
}

void TBruecke::Getrennt()
{
    if (FLesbar) {
        FLesbar->setEnabled(false);
        FLesbar.release()->deleteLater();
    }
    FSocket.Schliesse();
    // A retry that is already pending is not restarted.
    if (!FWiederholung.isActive())
        FWiederholung.start();
}

void TBruecke::PruefeBesitzer()
{
    if (FBesitzer > 0 && !ProzessLebt(FBesitzer)) {
        qCInfo(lcBruecke) << "owner" << FBesitzer << "is gone";
        emit Beenden();
    }
}

void TBruecke::Lesen()
{
    bool zu = false;
    // At most 1 MiB per notification; `zu` reports that the peer closed.
    const QByteArray daten = FSocket.LiesVerfuegbares(1024 * 1024, zu);
    for (const QByteArray &zeile : FPuffer.Anhaengen(daten)) {
        Verarbeite(zeile);
        // Handling a line can reach Getrennt, for example through a failed Senden. The remaining
        // lines are then dropped.
        if (!FSocket.Gueltig())
            return;
    }
    if (zu)
        Getrennt();
}

void TBruecke::Verarbeite(const QByteArray &zeile)
{
    if (zeile.startsWith(PipePraefix)) {
        Steuerzeile(zeile);
        return;
    }
    const auto [anfrage, erlaubteMs] = OhneZeitvorgabe(zeile);
    FGegenstelle->Anfrage(anfrage, erlaubteMs);
}

void TBruecke::Steuerzeile(const QByteArray &zeile)
{
    qCDebug(lcBruecke) << "control" << zeile;
    // Shutdown is checked before the prefix match and the table.
    if (zeile == corvane::pipe::Shutdown) {
        emit Beenden();
        return;
    }
    // Matched by prefix because the line carries serial and flags; the whole line is passed on.
    if (zeile.startsWith(corvane::pipe::ProgSerial)) {
        FGegenstelle->ProgrammiereSeriennummer(zeile);
        return;
    }
    for (const TSteuerbefehl &b : Steuerbefehle)
        if (zeile == b.Zeile) {
            (FGegenstelle->*b.Aktion)();
            return;
        }
    // Unknown control lines are only logged.
    qCInfo(lcBruecke) << "unknown control line" << zeile;
}

void TBruecke::Senden(const QByteArray &daten)
{
    // With nobody connected the charger's words are lost, as on a real line.
    // Connected once the read notifier is up.
    if (!FLesbar)
        return;
    // Data that cannot all be written within SendeWartezeitMs counts as a lost connection.
    if (!FSocket.SendeAlles(daten, SendeWartezeitMs))
        Getrennt();
}

} // namespace linkagent
