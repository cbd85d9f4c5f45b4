/*
 * Integration tests that run TEmailBenachrichtigung against a TSmtpTestServer on loopback and read
 * the server's JSON record of each session: envelope, decoded headers and body lines, timing, TLS
 * and login. A test builds options with Optionen and Aktiv, hands them over with SetzeOptionen and
 * composes mails. It then calls SitzungenVorMarke, whose marker mail closes the run, so the
 * sessions before it are exactly those the test caused. Outcomes reach the observer on the sending
 * thread and are gathered in Berichte behind a mutex and a condition variable; the bounded wait
 * keeps a missing report from hanging the run. One test reaches the sender through a TUSBDevice
 * and TWeiterleitung instead of calling it directly.
 */
#include "charger/benachrichtigung.h"
#include "charger/kontext.h"
#include "charger/usbdevice.h"
#include "fixtures/smtptestserver.h"
#include "fixtures/tempumgebung.h"
#include "fixtures/testbruecke.h"
#include "fixtures/testuhr.h"
#include "notify/emailbenachrichtigung.h"

#include <QJsonArray>
#include <QtTest>

#include <condition_variable>
#include <future>
#include <thread>

using namespace corvane;
using namespace corvane::test;

namespace {

using E = TMoeglicherEmailereignisse;

// The envelope sender and the From header are checked against this address, and passwortNurMitTls
// also expects it as the login name.
const QString Absender = QStringLiteral("corvane@halvern.test");
// The display name holds a non-ASCII letter, so the From header must be encoded; startEmail checks
// that it decodes back.
const QString AbsenderName = QStringLiteral("Corvane \u00dcberwachung");
// Default recipient. When it is non-empty, an active event's mail gets a session to it before the
// event's own recipients.
const QString Standard = QStringLiteral("leitstand@halvern.test");
// Footer and status subject as the server decodes them from the mails under test.
const QString Fuss = QStringLiteral("Diese Email wurde automatisch durch Corvane erstellt");
const QString BetreffStatus = QStringLiteral("Der Status Ihres Ladegeraetes hat sich geaendert");

// Points the options at the loopback test server. Passing an empty standard removes the
// default-recipient session, so only event recipients remain.
TAnwendungsOptionen Optionen(int port, const QString &standard = Standard)
{
    TAnwendungsOptionen o;
    o.Emaileinstellungen.Host = QStringLiteral("127.0.0.1");
    o.Emaileinstellungen.Port = port;
    o.Emaileinstellungen.AbsenderAdresse = Absender;
    o.Emaileinstellungen.AbsenderName = AbsenderName;
    o.Emaileinstellungen.DefaultEmpfaenger = standard;
    return o;
}

// Sets an event, through its member pointer, to active with up to two recipient texts; each
// non-empty text becomes a session of its own after the default one.
void Aktiv(TAnwendungsOptionen &o, TEreignisFeld feld, const QString &e1 = {}, const QString &e2 = {})
{
    o.EmailEreignisse.*feld = {true, e1, e2};
}

// Converts a JSON array of strings. A missing key or a non-array gives an empty list, because
// QJsonValue::toArray returns an empty array then.
QStringList Liste(const QJsonValue &wert)
{
    QStringList ergebnis;
    for (const QJsonValue &v : wert.toArray())
        ergebnis << v.toString();
    return ergebnis;
}

// Every session's envelope recipients, in the order the sessions began.
QList<QStringList> EmpfaengerJeSitzung(const QList<QJsonObject> &sitzungen)
{
    QList<QStringList> ergebnis;
    for (const QJsonObject &s : sitzungen) {
        const QJsonArray mails = s.value(QStringLiteral("mails")).toArray();
        // Only the first mail's envelope counts. A session without any mail, such as a refused
        // one, still takes its slot, with an empty list.
        ergebnis << (mails.isEmpty() ? QStringList() : Liste(mails.first().toObject().value(QStringLiteral("rcpt_tos"))));
    }
    return ergebnis;
}

// A charger that has answered since the start.
TLadegeraetMailStand Geraet(TUSBKind art = TVolmarCompact)
{
    TLadegeraetMailStand g;
    g.Art = art;
    g.SerienNummer = QStringLiteral("SIM0042");
    g.UserBezeichnung = QStringLiteral("Stapler 3");
    g.UserGruppe = QStringLiteral("Halle B");
    g.DevicePresent = true;
    // A non-zero time of the last active connection marks the charger as one that has answered;
    // ladegeraetWaechter sets it to 0 for one that never did.
    g.ZeitpunktLetzteAktiveVerbindung = 46000.5;
    return g;
}

// Head line with name, serial and group. Without a group the group phrase is left out, as
// verbindungsEmail shows.
const QString KopfMitGruppe = QStringLiteral(
    "Der Status Ihres Ladegeraetes \"Stapler 3\" mit der Seriennummer SIM0042 aus der Gruppe \"Halle B\" hat "
    "sich geaendert.");

// Charger mail layout: greeting with a comma, two empty lines, head line, status lines, two empty
// lines, footer. Program mails instead greet with a full stop and have one empty line before their
// sentence.
QStringList LadegeraetText(const QString &kopf, const QStringList &status)
{
    return QStringList{"Sehr geehrter Empfaenger,", "", "", kopf} + status + QStringList{"", "", Fuss};
}

// Collects the observer's reports; they arrive on the sending thread.
struct Berichte {
    std::mutex Lock;
    std::condition_variable Signal;
    QList<TEmailBericht> Liste;
    // Installs the observer. Each report is appended under the lock, and waiters are woken after
    // the lock is released.
    void Verbinde(TEmailBenachrichtigung &post)
    {
        post.SetzeBeobachter([this](const TEmailBericht &b) {
            {
                std::lock_guard lock(Lock);
                Liste << b;
            }
            Signal.notify_all();
        });
    }
    // The reports so far once there are `anzahl` (bounded, so a missing one
    // shows as a short list instead of a hang).
    QList<TEmailBericht> Warte(int anzahl)
    {
        std::unique_lock lock(Lock);
        // The predicate handles spurious wakeups and reports that arrived before the wait began;
        // after 30 seconds whatever has arrived is returned.
        Signal.wait_for(lock, std::chrono::seconds(30), [&] { return Liste.size() >= anzahl; });
        return Liste;
    }
    // Count taken under the lock, used where no report may have arrived yet.
    qsizetype Anzahl()
    {
        std::lock_guard lock(Lock);
        return Liste.size();
    }
};

// Forwards a record's mails, as the application object does.
class TWeiterleitung final : public TLadegeraetBenachrichtigung {
public:
    // Keeps only a reference, so the TEmailBenachrichtigung must outlive the forwarding object.
    explicit TWeiterleitung(TEmailBenachrichtigung &post)
        : FPost(post)
    {
    }
    void SendeVerbindungsEmail(TUSBDevice &g) override { FPost.SendeVerbindungsEmail(g); }
    void SendeZustandsEmail(TUSBDevice &g) override { FPost.SendeZustandsEmail(g); }
    void SendeElektrolytEmail(TUSBDevice &g) override { FPost.SendeElektrolytEmail(g); }
    void SendAmpelzustandsEmail(TUSBDevice &g, int a) override { FPost.SendAmpelzustandsEmail(g, a); }
    // Run-queue calls are ignored; only the four mail calls are passed on.
    void AddCharger2RanqueueList(TUSBDevice &) override {}
    void RemoveChargerFromRanqueueList(TUSBDevice &) override {}

private:
    TEmailBenachrichtigung &FPost;
};

} // namespace

// Mail against a real SMTP server on loopback: envelopes, headers and body
// lines as a mail reader decodes them, sessions and their order, guards,
// server faults and the password rule.
class TestEmailVersand : public QObject {
    Q_OBJECT

    TTestUhr FUhr;
    // Default-constructed, so it holds the default locale in force when the test object was built;
    // cleanupTestCase restores it.
    QLocale FAlteLocale;

    // Sends a marker mail and returns every session before it: proves that
    // nothing else was sent (each send is over before the next begins).
    QList<QJsonObject> SitzungenVorMarke(TSmtpTestServer &server, TEmailBenachrichtigung &post, int erwartet)
    {
        // The marker goes to a recipient no test uses and has no body lines.
        post.SendEmail(QStringLiteral("Marke"), {}, QStringLiteral("marke@halvern.test"));
        // Waits for the expected sessions plus the marker; the session numbers then sort them into
        // the order in which they began.
        QList<QJsonObject> sitzungen = server.Sitzungen(erwartet + 1);
        std::sort(sitzungen.begin(), sitzungen.end(), [](const QJsonObject &a, const QJsonObject &b) {
            return a.value(QStringLiteral("number")).toInt() < b.value(QStringLiteral("number")).toInt();
        });
        if (sitzungen.isEmpty())
            return sitzungen;
        // The last session by number must hold the marker alone. Otherwise a single object with a
        // "fehler" key is returned, so every comparison in the caller fails.
        const QJsonObject marke = sitzungen.takeLast();
        const QJsonArray mails = marke.value(QStringLiteral("mails")).toArray();
        if (mails.size() != 1 || mails.first().toObject().value(QStringLiteral("subject")).toString() != "Marke")
            return {QJsonObject{{"fehler", "the last session is not the marker"}}};
        return sitzungen;
    }

private slots:
    void initTestCase()
    {
        // German formats for the date and time line of connection mails, which verbindungsEmail
        // expects.
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    }
    void cleanupTestCase() { QLocale::setDefault(FAlteLocale); }

    // Composers on several threads at once, options changing meanwhile: the
    // sessions go out one after another, in the order the mails were
    // composed, each mail's recipients in their order. The test serialises
    // composing and noting down, so its list is the order of composition.
    void reihenfolgeUeberThreads()
    {
        Berichte berichte; // outlives the sender that reports to it
        TEmailBenachrichtigung post(FUhr);
        berichte.Verbinde(post);
        // 12 mails in all: each thread alternates electrolyte mails on even indices with state
        // mails on odd ones.
        constexpr int Threads = 4, JeThread = 3;
        std::mutex komponieren;
        QStringList komponiert;
        std::promise<void> los;
        // A shared_future lets all four threads wait on one start signal, so they begin composing
        // together.
        std::shared_future<void> start = los.get_future().share();
        std::vector<std::thread> threads;
        for (int t = 0; t < Threads; ++t)
            threads.emplace_back([&, t, start] {
                start.wait();
                for (int i = 0; i < JeThread; ++i) {
                    TLadegeraetMailStand g = Geraet();
                    // Serials T0N0 to T3N2 are unique, so each session can be traced to one
                    // composed mail.
                    g.SerienNummer = QStringLiteral("T%1N%2").arg(t).arg(i);
                    std::lock_guard lock(komponieren);
                    if (i % 2 == 0)
                        post.SendeElektrolytEmail(g);
                    else
                        post.SendeZustandsEmail(g);
                    komponiert << g.SerienNummer;
                }
            });
        // The server and the options are in place before the start signal, so no mail is composed
        // without settings.
        TSmtpTestServer server;
        TAnwendungsOptionen o = Optionen(server.Port());
        Aktiv(o, &E::Event_Elektrolytfehler, QStringLiteral("eins@x.test"), QStringLiteral("zwei@x.test"));
        Aktiv(o, &E::Event_WarteaufBatterie, QStringLiteral("eins@x.test"), QStringLiteral("zwei@x.test"));
        post.SetzeOptionen(o);
        los.set_value();
        // Repeated option updates race with composing; the expectations below require that they
        // disturb neither the order nor the recipients.
        for (int i = 0; i < 20; ++i)
            post.SetzeOptionen(o);
        for (std::thread &t : threads)
            t.join();
        QVERIFY2(server.Laeuft(), qPrintable(server.Fehler()));

        // Both events carry the same two recipients, so each mail is expected as three sessions: 4
        // threads times 3 mails times 3 gives 36.
        constexpr int Sitzungen = Threads * JeThread * 3;
        QList<QJsonObject> sitzungen = server.Sitzungen(Sitzungen);
        QCOMPARE(sitzungen.size(), Sitzungen);
        std::sort(sitzungen.begin(), sitzungen.end(), [](const QJsonObject &a, const QJsonObject &b) {
            return a.value("number").toInt() < b.value("number").toInt();
        });
        QStringList gesendet;
        for (int i = 0; i < sitzungen.size(); ++i) {
            const QJsonArray mails = sitzungen[i].value("mails").toArray();
            QCOMPARE(mails.size(), 1);
            const QJsonObject mail = mails.first().toObject();
            static const QStringList Empfaenger{Standard, "eins@x.test", "zwei@x.test"};
            // Within each triple the recipients come in the order default, recipient 1, recipient
            // 2, so i % 3 selects the expected one.
            QCOMPARE(Liste(mail.value("rcpt_tos")), QStringList{Empfaenger[i % 3]});
            // The serial stands in the head line: "... mit der Seriennummer T1N2 aus ...".
            const QString kopf = Liste(mail.value("body_lines")).value(3);
            const QString serial = kopf.section(QStringLiteral("Seriennummer "), 1).section(QLatin1Char(' '), 0, 0);
            // The first session of each triple records the mail's serial, and the other two must
            // carry the same serial, so no mail's sessions interleave with another mail's.
            if (i % 3 == 0)
                gesendet << serial;
            else
                QCOMPARE(serial, gesendet.last());
            // A session's mail must be finished before the next session starts, which rules out
            // two connections at once.
            if (i > 0)
                QVERIFY2(sitzungen[i - 1].value("mails").toArray().first().toObject().value("done").toDouble()
                             < sitzungen[i].value("start").toDouble(),
                         "two sessions overlapped");
        }
        // The order of sending across all threads must equal the order of composing.
        QCOMPARE(gesendet, komponiert);
        // No marker is sent here, so the observer must report exactly the 36 sessions.
        QCOMPARE(berichte.Warte(Sitzungen).size(), Sitzungen);
    }

    // One session per recipient text: default, recipient 1 (two addresses
    // in one session), recipient 2; sender, subject and body exactly.
    void startEmail()
    {
        TSmtpTestServer server;
        QVERIFY2(server.Laeuft(), qPrintable(server.Fehler()));
        Berichte berichte; // outlives the sender that reports to it
        TEmailBenachrichtigung post(FUhr);
        berichte.Verbinde(post);
        TAnwendungsOptionen o = Optionen(server.Port());
        // Recipient 1 holds two addresses in one text; they become two envelope recipients of a
        // single session.
        Aktiv(o, &E::Corvane_Start, QStringLiteral("a@x.test, b@x.test"), QStringLiteral("c@x.test"));
        post.SetzeOptionen(o);

        post.SendeStartEmail();

        // Three sessions are expected before the marker: default, recipient 1, recipient 2.
        const QList<QJsonObject> sitzungen = SitzungenVorMarke(server, post, 3);
        QCOMPARE(sitzungen.size(), 3);
        QCOMPARE(EmpfaengerJeSitzung(sitzungen),
                 (QList<QStringList>{{Standard}, {"a@x.test", "b@x.test"}, {"c@x.test"}}));
        for (const QJsonObject &s : sitzungen) {
            const QJsonObject mail = s.value(QStringLiteral("mails")).toArray().first().toObject();
            QCOMPARE(mail.value(QStringLiteral("mail_from")).toString(), Absender);
            // From is the decoded display name plus the address, while mail_from is the bare
            // envelope sender.
            QCOMPARE(mail.value(QStringLiteral("from")).toString(), AbsenderName + " <" + Absender + ">");
            QCOMPARE(mail.value(QStringLiteral("subject")).toString(), QStringLiteral("Corvane wurde gestartet."));
            QCOMPARE(mail.value(QStringLiteral("content_type")).toString(), QStringLiteral("text/plain"));
            QCOMPARE(mail.value(QStringLiteral("charset")).toString(), QStringLiteral("utf-8"));
            QCOMPARE(Liste(mail.value(QStringLiteral("body_lines"))),
                     (QStringList{"Sehr geehrter Empfaenger.", "", "Corvane wurde gestartet.", "", "", Fuss}));
            // No password is set, so no session logs in.
            QVERIFY(s.value(QStringLiteral("auth")).isNull());
        }
        // The To header keeps recipient 1 as entered, with both addresses in one header.
        QCOMPARE(sitzungen[1].value(QStringLiteral("mails")).toArray().first().toObject().value("to").toString(),
                 QStringLiteral("a@x.test, b@x.test"));

        // The marker is reported too, hence four. Reports come in session order and carry the
        // recipient text unsplit.
        const QList<TEmailBericht> berichtet = berichte.Warte(4);
        QCOMPARE(berichtet.size(), 4); // three mails and the marker
        QCOMPARE(berichtet[0].Empfaenger, Standard);
        QCOMPARE(berichtet[1].Empfaenger, QStringLiteral("a@x.test, b@x.test"));
        QCOMPARE(berichtet[2].Empfaenger, QStringLiteral("c@x.test"));
        // Success and an empty reason go together in every report.
        for (const TEmailBericht &b : berichtet)
            QVERIFY2(b.Erfolg && b.Grund.isEmpty(), qPrintable(b.Grund));
    }

    void programmEmails_data()
    {
        QTest::addColumn<int>("art"); // 0 end, 1 login, 2 logout
        QTest::addColumn<bool>("aktiv");
        QTest::addColumn<QString>("zeile");
        QTest::newRow("Ende") << 0 << true << "Corvane wird beendet.";
        QTest::newRow("Anmeldung") << 1 << true << "Der Administrator hat sich angemeldet.";
        QTest::newRow("Abmeldung") << 2 << true << "Der Administrator hat sich abgemeldet.";
        QTest::newRow("Ende inaktiv") << 0 << false << "";
        QTest::newRow("Anmeldung inaktiv") << 1 << false << "";
        QTest::newRow("Abmeldung inaktiv") << 2 << false << "";
    }
    // Only the event of the mail counts: every other event is active, with
    // recipients of its own, and must stay silent.
    void programmEmails()
    {
        QFETCH(int, art);
        QFETCH(bool, aktiv);
        QFETCH(QString, zeile);
        TSmtpTestServer server;
        QVERIFY2(server.Laeuft(), qPrintable(server.Fehler()));
        TEmailBenachrichtigung post(FUhr);
        // Indexed by the art column, so 0, 1 and 2 pick end, login and logout.
        const TEreignisFeld felder[] = {&E::Corvane_Ende, &E::Corvane_Login, &E::Corvane_Logout};
        TAnwendungsOptionen o = Optionen(server.Port());
        // Every event, the one under test included, is first activated with a wrong recipient; the
        // target is then overwritten with the right one.
        for (const TEmailEreignisFeld &f : EmailEreignisFelder)
            Aktiv(o, f.Feld, QStringLiteral("falsch@x.test"));
        // Its active flag is then set from the row, so an inactive target keeps its recipient but
        // must send nothing.
        Aktiv(o, felder[art], QStringLiteral("richtig@x.test"));
        (o.EmailEreignisse.*felder[art]).Aktiv = aktiv;
        post.SetzeOptionen(o);

        if (art == 0)
            post.SendeEndeEmail();
        else
            post.SendeAnmeldeEmail(art == 1);

        // An inactive event gives no session at all, not even to the default recipient.
        const QList<QJsonObject> sitzungen = SitzungenVorMarke(server, post, aktiv ? 2 : 0);
        if (!aktiv) {
            QVERIFY(sitzungen.isEmpty());
            return;
        }
        // Active: default first, then the event's recipient. None of the other active events adds
        // a session.
        QCOMPARE(EmpfaengerJeSitzung(sitzungen), (QList<QStringList>{{Standard}, {"richtig@x.test"}}));
        const QJsonObject mail = sitzungen[1].value("mails").toArray().first().toObject();
        QCOMPARE(mail.value("subject").toString(), zeile);
        QCOMPARE(Liste(mail.value("body_lines")), (QStringList{"Sehr geehrter Empfaenger.", "", zeile, "", "", Fuss}));
    }

    void empfaengerReihenfolge_data()
    {
        QTest::addColumn<QString>("standard");
        QTest::addColumn<QString>("e1");
        QTest::addColumn<QString>("e2");
        QTest::addColumn<QList<QStringList>>("sitzungen");
        // Empty recipient texts are skipped wherever they stand. With an empty default and no
        // recipients the mail makes no session.
        QTest::newRow("nur Empfaenger 2") << "" << "" << "zwei@x.test" << QList<QStringList>{{"zwei@x.test"}};
        QTest::newRow("nur Standard") << Standard << "" << "" << QList<QStringList>{{Standard}};
        QTest::newRow("alle drei") << Standard << "eins@x.test" << "zwei@x.test"
                                   << QList<QStringList>{{Standard}, {"eins@x.test"}, {"zwei@x.test"}};
        QTest::newRow("niemand") << "" << "" << "" << QList<QStringList>{};
    }
    void empfaengerReihenfolge()
    {
        QFETCH(QString, standard);
        QFETCH(QString, e1);
        QFETCH(QString, e2);
        QFETCH(QList<QStringList>, sitzungen);
        TSmtpTestServer server;
        QVERIFY2(server.Laeuft(), qPrintable(server.Fehler()));
        TEmailBenachrichtigung post(FUhr);
        TAnwendungsOptionen o = Optionen(server.Port(), standard);
        Aktiv(o, &E::Event_Elektrolytfehler, e1, e2);
        post.SetzeOptionen(o);

        post.SendeElektrolytEmail(Geraet());

        // The expected count comes from the row, so the marker check also proves that no extra
        // session went out.
        QCOMPARE(EmpfaengerJeSitzung(SitzungenVorMarke(server, post, int(sitzungen.size()))), sitzungen);
    }

    void ladegeraetEmails_data()
    {
        QTest::addColumn<int>("art");
        QTest::addColumn<int>("version");
        QTest::addColumn<int>("mail"); // 0 state, 1 electrolyte, 2 traffic light
        QTest::addColumn<int>("wert");
        QTest::addColumn<QString>("empfaenger"); // the selected event's recipient 1
        QTest::addColumn<QStringList>("status");
        QTest::newRow("Zustand HFX 20") << int(TVolmarHFX) << 0 << 0 << 20 << "Event_UnbekannterZustand"
                                        << QStringList{"Status: Unbekannter Zustand: 20"};
        QTest::newRow("Zustand HFX 10") << int(TVolmarHFX) << 0 << 0 << 10 << "Event_Geraetestoerung"
                                        << QStringList{"Status: Ausgleichsladen"};
        QTest::newRow("Zustand Compact 10") << int(TVolmarCompact) << 0 << 0 << 10 << "Event_Ausgleichsladen"
                                            << QStringList{"Status: Geraetestoerung"};
        QTest::newRow("Zustand Compact 4") << int(TVolmarCompact) << 0 << 0 << 4 << "Event_Hauptladung"
                                           << QStringList{"Status: Hauptladung"};
        QTest::newRow("Elektrolyt fehlt") << int(TVolmarCompact) << 0 << 1 << 1 << "Event_Elektrolytfehler"
                                          << QStringList{"Status: Elektrolytstand nicht in Ordnung"};
        QTest::newRow("Elektrolyt gut") << int(TVolmarCompact) << 0 << 1 << 0 << "Event_Elektrolytfehler"
                                        << QStringList{"Status: Elektrolytstand in Ordnung"};
        // A code with several lamps lists one status line per lamp but selects one event, that of
        // the last lamp.
        QTest::newRow("Ampel 5: rot und gruen an Gruen") << int(TVolmarCompact) << 0 << 2 << 5 << "Ampel_Gruen"
                                                         << QStringList{"Status: Ampel rot", "Status: Ampel gruen"};
        QTest::newRow("Ampel HF 301 aus") << int(TVolmarHF) << 301 << 2 << 7 << "Ampel_Aus"
                                          << QStringList{"Status: Ampel aus"};
        // A reading that maps to no lamp selects no event, so no session goes out at all.
        QTest::newRow("Ampel HF 302: 3 nichts") << int(TVolmarHF) << 302 << 2 << 3 << "" << QStringList{};
    }
    // Every event is active with its own name as recipient 1, so the one
    // session beside the default recipient's shows which event was chosen.
    void ladegeraetEmails()
    {
        QFETCH(int, art);
        QFETCH(int, version);
        QFETCH(int, mail);
        QFETCH(int, wert);
        QFETCH(QString, empfaenger);
        QFETCH(QStringList, status);
        TSmtpTestServer server;
        QVERIFY2(server.Laeuft(), qPrintable(server.Fehler()));
        TEmailBenachrichtigung post(FUhr);
        TAnwendungsOptionen o = Optionen(server.Port());
        for (const TEmailEreignisFeld &f : EmailEreignisFelder)
            Aktiv(o, f.Feld, QString::fromLatin1(f.Name) + "@x.test");
        post.SetzeOptionen(o);
        TLadegeraetMailStand g = Geraet(TUSBKind(art));
        g.SoftwareversionInt = version;
        g.AktuellerZustand.Zustand = wert;
        // Any non-zero value flags a lack of electrolyte, so 1 reports a fault and 0 reports that
        // the level is fine.
        g.AktuellerZustand.Elektrolytmangel = wert != 0;
        g.AktuellerZustand.Ampelzustand = mail == 2 ? 0 : wert; // the reading passed in counts

        if (mail == 0)
            post.SendeZustandsEmail(g);
        else if (mail == 1)
            post.SendeElektrolytEmail(g);
        else
            post.SendAmpelzustandsEmail(g, wert);

        // No expected event means zero sessions; otherwise the default recipient's session plus
        // the event recipient's.
        const QList<QJsonObject> sitzungen = SitzungenVorMarke(server, post, empfaenger.isEmpty() ? 0 : 2);
        if (empfaenger.isEmpty()) {
            QVERIFY(sitzungen.isEmpty());
            return;
        }
        QCOMPARE(EmpfaengerJeSitzung(sitzungen), (QList<QStringList>{{Standard}, {empfaenger + "@x.test"}}));
        const QJsonObject m = sitzungen[1].value("mails").toArray().first().toObject();
        QCOMPARE(m.value("subject").toString(), BetreffStatus);
        // The subject is the same status sentence for every charger mail; the details are in the
        // body.
        QCOMPARE(Liste(m.value("body_lines")), LadegeraetText(KopfMitGruppe, status));
    }

    void verbindungsEmail_data()
    {
        QTest::addColumn<bool>("anwesend");
        QTest::addColumn<QString>("empfaenger");
        QTest::addColumn<QString>("betreff");
        QTest::newRow("hergestellt") << true << "hergestellt@x.test" << "Die Verbindung zum Ladegeraet wurde hergestellt";
        QTest::newRow("getrennt") << false << "verloren@x.test" << "Die Verbindung zum Ladegeraet wurde getrennt";
    }
    void verbindungsEmail()
    {
        QFETCH(bool, anwesend);
        QFETCH(QString, empfaenger);
        QFETCH(QString, betreff);
        TSmtpTestServer server;
        QVERIFY2(server.Laeuft(), qPrintable(server.Fehler()));
        TEmailBenachrichtigung post(FUhr);
        // An empty default leaves only the connection event's recipient, one session.
        TAnwendungsOptionen o = Optionen(server.Port(), QString());
        Aktiv(o, &E::VerbindungHergestellt, QStringLiteral("hergestellt@x.test"));
        Aktiv(o, &E::VerbindungVerloren, QStringLiteral("verloren@x.test"));
        post.SetzeOptionen(o);
        TLadegeraetMailStand g = Geraet();
        // Without a group the head line drops the group phrase.
        g.UserGruppe.clear();
        // Presence picks the event, true for made and false for lost; each has its own recipient
        // and subject.
        g.DevicePresent = anwesend;

        post.SendeVerbindungsEmail(g);

        const QList<QJsonObject> sitzungen = SitzungenVorMarke(server, post, 1);
        QCOMPARE(EmpfaengerJeSitzung(sitzungen), (QList<QStringList>{{empfaenger}}));
        const QJsonObject m = sitzungen[0].value("mails").toArray().first().toObject();
        QCOMPARE(m.value("subject").toString(), betreff);
        // The test clock stands at 2026-12-13 08:00; German short date, long time.
        QCOMPARE(Liste(m.value("body_lines")),
                 LadegeraetText(QStringLiteral("Der Status Ihres Ladegeraetes \"Stapler 3\" mit der Seriennummer "
                                               "SIM0042 hat sich geaendert."),
                                {"Status: " + betreff, "13.12.26 08:00:00"}));
    }

    // No mail for a charger that never answered, nor while shutting down.
    void ladegeraetWaechter()
    {
        TSmtpTestServer server;
        QVERIFY2(server.Laeuft(), qPrintable(server.Fehler()));
        TEmailBenachrichtigung post(FUhr);
        TAnwendungsOptionen o = Optionen(server.Port());
        for (const TEmailEreignisFeld &f : EmailEreignisFelder)
            Aktiv(o, f.Feld, QStringLiteral("x@x.test"));
        post.SetzeOptionen(o);
        // Sends all four charger mails for one record; none of them may produce a session.
        auto alle = [&post](const TLadegeraetMailStand &g) {
            post.SendeVerbindungsEmail(g);
            post.SendeZustandsEmail(g);
            post.SendeElektrolytEmail(g);
            post.SendAmpelzustandsEmail(g, 1);
        };
        TLadegeraetMailStand nie = Geraet();
        // 0 marks a charger that never answered, so its mails are withheld.
        nie.ZeitpunktLetzteAktiveVerbindung = 0;
        alle(nie);
        // From here on the sender counts as shutting down, which stops charger mails even for a
        // charger that has answered.
        post.SetzeBeendet(true);
        alle(Geraet());
        post.SendeEndeEmail(); // program mails still go out while shutting down

        // Only the end mail's two sessions stand before the marker.
        QCOMPARE(EmpfaengerJeSitzung(SitzungenVorMarke(server, post, 2)),
                 (QList<QStringList>{{Standard}, {"x@x.test"}}));
    }

    // The record's own path: the first presence sends nothing (the charger
    // had never answered), later changes send lost and made.
    void verbindungUeberLadegeraet()
    {
        TSmtpTestServer server;
        QVERIFY2(server.Laeuft(), qPrintable(server.Fehler()));
        TEmailBenachrichtigung post(FUhr);
        TAnwendungsOptionen o = Optionen(server.Port(), QString());
        Aktiv(o, &E::VerbindungHergestellt, QStringLiteral("hergestellt@x.test"));
        Aktiv(o, &E::VerbindungVerloren, QStringLiteral("verloren@x.test"));
        post.SetzeOptionen(o);
        // Keeps the context's reinit file in a temporary directory.
        TempUmgebung umgebung;
        // The device gets its own clock and bridge; only the mail path through TWeiterleitung
        // reaches the real sender.
        TTestUhr uhr;
        TTestBruecke bruecke;
        TWeiterleitung weiter(post);
        TLadegeraetKontext kontext(uhr, bruecke, &weiter);
        // No poll threads start, so only the explicit presence changes below drive the device.
        kontext.PollThreadsStarten = false;
        kontext.ReinitDatei = umgebung.datei(QStringLiteral("Reinit"));
        TUSBDevice geraet(QStringLiteral("Volmar Compact"), kontext);
        geraet.SetzeSerienNummer(QStringLiteral("SIM0077"));
        geraet.SetzeUserBezeichnung(QStringLiteral("Schlepper"));

        // The first presence finds a charger that never answered and sends nothing; the drop then
        // sends lost, and the return sends made.
        geraet.SetzeDevicePresent(true);
        geraet.SetzeDevicePresent(false);
        geraet.SetzeDevicePresent(true);

        const QList<QJsonObject> sitzungen = SitzungenVorMarke(server, post, 2);
        // The default recipient is empty, so each connection mail is one session, and lost comes
        // before made.
        QCOMPARE(EmpfaengerJeSitzung(sitzungen), (QList<QStringList>{{"verloren@x.test"}, {"hergestellt@x.test"}}));
        // No group was set, so the head line goes straight from the serial to the closing phrase.
        QCOMPARE(Liste(sitzungen[0].value("mails").toArray().first().toObject().value("body_lines"))[3],
                 QStringLiteral("Der Status Ihres Ladegeraetes \"Schlepper\" mit der Seriennummer SIM0077 hat sich "
                                "geaendert."));
    }

    // Names, groups and subjects outside ASCII arrive intact; a line break
    // in a subject cannot add a header or a recipient.
    void utf8UndKopfzeilen()
    {
        TSmtpTestServer server;
        QVERIFY2(server.Laeuft(), qPrintable(server.Fehler()));
        TEmailBenachrichtigung post(FUhr);
        TAnwendungsOptionen o = Optionen(server.Port());
        // Active without recipients, so the electrolyte mail goes to the default recipient only.
        Aktiv(o, &E::Event_Elektrolytfehler);
        post.SetzeOptionen(o);
        TLadegeraetMailStand g = Geraet();
        g.UserBezeichnung = QStringLiteral("Gabelstapler \u00c4\u00d6\u00dc \u00df \u20ac");
        g.UserGruppe = QStringLiteral("Halle \u2116 5");
        // Six repeats of a phrase with umlauts and a four-byte emoji give a subject too long for
        // one header line, which forces folding.
        const QString langerBetreff =
            QString(QStringLiteral("Pr\u00fcfung des Ladeger\u00e4ts \U0001F50B ")).repeated(6).trimmed();

        post.SendeElektrolytEmail(g);
        // SendEmail takes a subject, body lines and a recipient text; here the recipient carries a
        // non-ASCII display name.
        post.SendEmail(langerBetreff, {QStringLiteral("Zeile mit \u00fc")}, QStringLiteral("Wer \u00c4 <w@x.test>"));
        post.SendEmail(QStringLiteral("Betreff\r\nBcc: boese@x.test"), {QStringLiteral("x")},
                       QStringLiteral("z@x.test"));

        // Each of the three mails is one session: the electrolyte mail to the default, the other
        // two to their own recipients.
        const QList<QJsonObject> s = SitzungenVorMarke(server, post, 3);
        QCOMPARE(s.size(), 3);
        const QJsonObject elektrolyt = s[0].value("mails").toArray().first().toObject();
        QCOMPARE(Liste(elektrolyt.value("body_lines"))[3],
                 "Der Status Ihres Ladegeraetes \"" + g.UserBezeichnung + "\" mit der Seriennummer SIM0042 aus der "
                 "Gruppe \"" + g.UserGruppe + "\" hat sich geaendert.");
        const QJsonObject lang = s[1].value("mails").toArray().first().toObject();
        QCOMPARE(lang.value("subject").toString(), langerBetreff);
        QCOMPARE(lang.value("to").toString(), QStringLiteral("Wer \u00c4 <w@x.test>"));
        // The envelope gets only the address, while the To header keeps name and address.
        QCOMPARE(Liste(lang.value("rcpt_tos")), QStringList{"w@x.test"});
        QCOMPARE(Liste(lang.value("body_lines")), QStringList{QStringLiteral("Zeile mit \u00fc")});
        // Every raw header line, split at CRLF, stays within 76 characters.
        for (const QString &zeile : lang.value("raw_headers").toString().split("\r\n"))
            QVERIFY2(zeile.size() <= 76, qPrintable(zeile));
        const QJsonObject injiziert = s[2].value("mails").toArray().first().toObject();
        // CR and LF became blanks inside the subject, so Bcc is only text there.
        QCOMPARE(injiziert.value("subject").toString(), QStringLiteral("Betreff  Bcc: boese@x.test"));
        QCOMPARE(Liste(injiziert.value("rcpt_tos")), QStringList{"z@x.test"});
        QVERIFY(!injiziert.value("raw_headers").toString().contains("\r\nBcc:"));
    }

    // Faults of the server or the settings: each session's failure is
    // reported with a reason and the next mail goes out.
    void fehler_data()
    {
        QTest::addColumn<QStringList>("schalter");
        QTest::addColumn<QString>("ersterEmpfaenger");
        QTest::addColumn<int>("port"); // 0 = the test server's, -1 = nobody listens, -2 = empty host
        QTest::addColumn<QString>("grund");
        QTest::addColumn<int>("sitzungen"); // sessions the server sees
        QTest::addColumn<QStringList>("angekommen");
        QTest::addColumn<QList<bool>>("erfolge");
        // Recipient 1 of the start mail and the recipient of the later mail; both arrive when the
        // fault hits only the first session.
        const QStringList beide{"gut2@x.test", "danach@x.test"};
        // The start mail's two sessions use the settings in force when it was composed, so both
        // fail even though the options are repaired right after; the server sees only the later
        // mail.
        QTest::newRow("Server aus") << QStringList{} << "a@x.test" << -1 << "" << 1
                                    << QStringList{"danach@x.test"} << QList<bool>{false, false, true};
        // An empty host fails before any connection, with a reason naming the missing server.
        QTest::newRow("kein Host") << QStringList{} << "a@x.test" << -2 << "no mail server" << 1
                                   << QStringList{"danach@x.test"} << QList<bool>{false, false, true};
        // A refused sender fails all three sessions, the later mail included, so nothing arrives.
        QTest::newRow("Absender abgelehnt") << QStringList{"--reject-sender"} << "a@x.test" << 0 << "550" << 3
                                            << QStringList{} << QList<bool>{false, false, false};
        QTest::newRow("Empfaenger abgelehnt") << QStringList{"--reject-recipient", "boese"} << "boese@x.test" << 0
                                              << "550" << 3 << beide << QList<bool>{false, true, true};
        // One refused address fails the whole session, so the good address in the same text does
        // not arrive either.
        QTest::newRow("einer von zweien abgelehnt")
            << QStringList{"--reject-recipient", "boese"} << "gut@x.test, boese@x.test" << 0 << "550" << 3 << beide
            << QList<bool>{false, true, true};
        // A dropped connection or a stalled server affects the first session only; the rest go
        // through.
        QTest::newRow("Verbindung bricht ab") << QStringList{"--close-first"} << "a@x.test" << 0 << "" << 3 << beide
                                              << QList<bool>{false, true, true};
        QTest::newRow("Server haengt") << QStringList{"--stall-first"} << "a@x.test" << 0 << "time" << 3
                                       << beide << QList<bool>{false, true, true};
        // An address with CR LF is refused before connecting, so the server sees one session
        // fewer.
        QTest::newRow("Adresse mit Zeilenumbruch") << QStringList{} << "a@x.test\r\nRSET" << 0 << "invalid" << 2
                                                   << beide << QList<bool>{false, true, true};
    }
    void fehler()
    {
        QFETCH(QStringList, schalter);
        QFETCH(QString, ersterEmpfaenger);
        QFETCH(int, port);
        QFETCH(QString, grund);
        QFETCH(int, sitzungen);
        QFETCH(QStringList, angekommen);
        QFETCH(QList<bool>, erfolge);
        TSmtpTestServer server(schalter);
        QVERIFY2(server.Laeuft(), qPrintable(server.Fehler()));
        Berichte berichte; // outlives the sender that reports to it
        TEmailBenachrichtigung post(FUhr);
        // Short limits keep the stalled row brief.
        post.SetzeZeitlimits(2000, 2000);
        berichte.Verbinde(post);
        // -1 points at a port nobody listens on. The row's first recipient becomes the default
        // recipient and so the first session.
        TAnwendungsOptionen o = Optionen(port == -1 ? TSmtpTestServer::FreierPort() : server.Port(), ersterEmpfaenger);
        if (port == -2)
            o.Emaileinstellungen.Host.clear();
        Aktiv(o, &E::Corvane_Start, QStringLiteral("gut2@x.test"));
        post.SetzeOptionen(o);

        post.SendeStartEmail();
        // Repaired settings for the later mail; they must not reach the start mail that is already
        // queued.
        o.Emaileinstellungen.Host = QStringLiteral("127.0.0.1");
        o.Emaileinstellungen.Port = server.Port();
        post.SetzeOptionen(o);
        post.SendEmail(QStringLiteral("Danach"), {QStringLiteral("geht")}, QStringLiteral("danach@x.test"));

        QStringList empfangen;
        // Mails collects the mails of the expected number of sessions; refused sessions contribute
        // none.
        for (const QJsonObject &m : server.Mails(sitzungen))
            empfangen << Liste(m.value("rcpt_tos"));
        QCOMPARE(empfangen, angekommen);

        const QList<TEmailBericht> liste = berichte.Warte(int(erfolge.size()));
        QList<bool> berichtet;
        for (const TEmailBericht &b : liste) {
            berichtet << b.Erfolg;
            // Each report has a reason exactly when it failed.
            QCOMPARE(b.Grund.isEmpty(), b.Erfolg);
        }
        QCOMPARE(berichtet, erfolge);
        // Only the first report's reason is matched, case-insensitively; an empty expectation
        // matches any reason.
        QVERIFY2(liste[0].Grund.contains(grund, Qt::CaseInsensitive), qPrintable(liste[0].Grund));
    }

    // A server that hangs holds neither the composer nor, beyond the closing
    // bound, the end: the composer returns while the session still runs;
    // at destruction the running session is cut off at the bound and the
    // mail queued behind it is dropped with one warning.
    void haengenderServer()
    {
        // The server stalls its first session.
        TSmtpTestServer server({"--stall-first"});
        QVERIFY2(server.Laeuft(), qPrintable(server.Fehler()));
        Berichte berichte;
        {
            TEmailBenachrichtigung post(FUhr);
            // Without the bound the stalled session would last two minutes.
            post.SetzeZeitlimits(5000, 120000);
            post.SetzeAbschlussfrist(2000);
            berichte.Verbinde(post);
            TAnwendungsOptionen o = Optionen(server.Port(), QString());
            Aktiv(o, &E::Corvane_Start, QStringLiteral("start@x.test"));
            Aktiv(o, &E::Corvane_Ende, QStringLiteral("ende@x.test"));
            post.SetzeOptionen(o);

            post.SendeStartEmail();
            // Right after composing nothing is reported, so SendeStartEmail did not wait for the
            // stalled session.
            QCOMPARE(berichte.Anzahl(), 0);
            post.SendeEndeEmail();
            // The warning comes from the destructor at the closing brace, so it must be announced
            // before the block ends.
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^1 mail sessions dropped")));
        }
        // Only the cut-off start session is reported; the dropped end mail yields no report.
        const QList<TEmailBericht> berichtet = berichte.Warte(1);
        QCOMPARE(berichtet.size(), 1);
        QCOMPARE(berichtet[0].Empfaenger, QStringLiteral("start@x.test"));
        QVERIFY(!berichtet[0].Erfolg);
        QVERIFY2(berichtet[0].Grund.contains(QStringLiteral("cut off")), qPrintable(berichtet[0].Grund));
        // The stalled session delivered nothing.
        QVERIFY(server.Mails(1).isEmpty());
    }

    // Mails composed right before the object goes away still go out, in
    // their order, before the destructor returns.
    void endeMailBeimZerstoeren()
    {
        TSmtpTestServer server;
        QVERIFY2(server.Laeuft(), qPrintable(server.Fehler()));
        {
            TEmailBenachrichtigung post(FUhr);
            TAnwendungsOptionen o = Optionen(server.Port());
            // Active without recipients, so the electrolyte mail goes to the default only.
            Aktiv(o, &E::Event_Elektrolytfehler);
            Aktiv(o, &E::Corvane_Ende, QStringLiteral("ende@x.test"));
            post.SetzeOptionen(o);
            post.SendeElektrolytEmail(Geraet());
            post.SendeEndeEmail();
        }
        // Three mails arrive after the destructor has returned: the electrolyte mail to the
        // default, then the end mail to the default and to its own recipient.
        QStringList betreffe;
        for (const QJsonObject &m : server.Mails(3))
            betreffe << m.value("subject").toString() + " -> " + Liste(m.value("rcpt_tos")).join(',');
        QCOMPARE(betreffe, (QStringList{BetreffStatus + " -> " + Standard, "Corvane wird beendet. -> " + Standard,
                                         "Corvane wird beendet. -> ende@x.test"}));
    }

    // The mail server dialog's test: exactly the entered values, queued
    // behind the mails composed before it; the outcome arrives on the
    // sending thread, a server that is down with its reason.
    void testmail_data()
    {
        QTest::addColumn<bool>("serverDa");
        QTest::newRow("Server antwortet") << true;
        QTest::newRow("Server aus") << false;
    }
    void testmail()
    {
        QFETCH(bool, serverDa);
        TSmtpTestServer server;
        QVERIFY2(server.Laeuft(), qPrintable(server.Fehler()));
        Berichte berichte; // outlives the sender that reports to it
        TEmailBenachrichtigung post(FUhr);
        berichte.Verbinde(post);
        TAnwendungsOptionen o = Optionen(server.Port());
        // Start mail to the default recipient only, queued ahead of the test mail.
        Aktiv(o, &E::Corvane_Start);
        post.SetzeOptionen(o);
        TEmailEinstellungen werte;
        werte.Host = QStringLiteral("127.0.0.1");
        werte.Port = serverDa ? server.Port() : TSmtpTestServer::FreierPort();
        werte.AbsenderAdresse = QStringLiteral("dialog@halvern.test");
        werte.AbsenderName = QStringLiteral("Dialog");
        werte.DefaultEmpfaenger = QStringLiteral("nicht-hier@x.test");

        post.SendeStartEmail();
        // The callback fills a promise with the result and the calling thread's id, so the test
        // can wait for it and check the thread.
        std::promise<std::pair<TVersandErgebnis, std::thread::id>> ausgang;
        post.SendeTestmail(werte, QStringLiteral("test@x.test"), [&ausgang](const TVersandErgebnis &e) {
            ausgang.set_value({e, std::this_thread::get_id()});
        });

        auto ergebnis = ausgang.get_future();
        QVERIFY(ergebnis.wait_for(std::chrono::seconds(30)) == std::future_status::ready);
        const auto [e, thread] = ergebnis.get();
        // The outcome is delivered on a thread other than the test's.
        QVERIFY(thread != std::this_thread::get_id());
        QCOMPARE(e.Erfolg, serverDa);
        QCOMPARE(e.Grund.isEmpty(), serverDa);
        if (!serverDa)
            QVERIFY2(e.Grund.contains(QStringLiteral("connect"), Qt::CaseInsensitive), qPrintable(e.Grund));
        // With the server down only the start mail arrives; the test mail's own connection fails.
        const QList<QJsonObject> mails = server.Mails(serverDa ? 2 : 1);
        QCOMPARE(mails.size(), serverDa ? 2 : 1);
        QCOMPARE(mails[0].value("subject").toString(), QStringLiteral("Corvane wurde gestartet."));
        if (serverDa) {
            const QJsonObject m = mails[1];
            QCOMPARE(m.value("mail_from").toString(), werte.AbsenderAdresse);
            QCOMPARE(m.value("from").toString(), QStringLiteral("Dialog <dialog@halvern.test>"));
            QCOMPARE(Liste(m.value("rcpt_tos")), QStringList{"test@x.test"});
            QCOMPARE(m.value("subject").toString(), QStringLiteral("Corvane: Testnachricht"));
            QCOMPARE(Liste(m.value("body_lines")),
                     (QStringList{"Sehr geehrter Empfaenger.", "",
                                  "Dies ist eine Testnachricht. Die E-Mail-Einstellungen von Corvane sind in Ordnung.",
                                  "", "", Fuss}));
        }
        // Two reports, the start mail and then the test mail.
        const QList<TEmailBericht> berichtet = berichte.Warte(2);
        QCOMPARE(berichtet.size(), 2);
        QCOMPARE(berichtet[1].Empfaenger, QStringLiteral("test@x.test"));
        QCOMPARE(berichtet[1].Erfolg, serverDa);
    }

    // With a password the session must run over TLS before logging in; a
    // server without STARTTLS or with an untrusted certificate gets
    // neither the password nor the mail.
    void passwortNurMitTls_data()
    {
        QTest::addColumn<bool>("tls");
        QTest::addColumn<bool>("vertraut");
        QTest::newRow("kein STARTTLS") << false << false;
        QTest::newRow("Zertifikat nicht vertraut") << true << false;
        QTest::newRow("TLS mit vertrautem Zertifikat") << true << true;
    }
    void passwortNurMitTls()
    {
        QFETCH(bool, tls);
        QFETCH(bool, vertraut);
        QTemporaryDir ordner;
        QString zertifikat, schluessel;
        // The certificate and key are generated into the temporary directory for this run.
        if (tls)
            QVERIFY2(ErzeugeTestzertifikat(ordner.path(), zertifikat, schluessel), "openssl failed");
        TSmtpTestServer server(tls ? QStringList{"--tls", zertifikat, schluessel} : QStringList{});
        QVERIFY2(server.Laeuft(), qPrintable(server.Fehler()));
        Berichte berichte; // outlives the sender that reports to it
        TEmailBenachrichtigung post(FUhr);
        berichte.Verbinde(post);
        // Only the trusted row gives the server's certificate file; in the other TLS row the
        // certificate is not trusted.
        if (vertraut)
            post.SetzeZertifikatsdatei(zertifikat);
        const QString passwort = QStringLiteral("Geheim-7f3a");
        TAnwendungsOptionen o = Optionen(server.Port());
        o.Emaileinstellungen.ID = passwort; // the options record holds it in clear text
        Aktiv(o, &E::Corvane_Start);
        post.SetzeOptionen(o);

        post.SendeStartEmail();

        const QJsonObject sitzung = server.Sitzungen(1).value(0);
        const QString roh = sitzung.value("raw").toString();
        const QList<TEmailBericht> berichtet = berichte.Warte(1);
        QCOMPARE(berichtet.size(), 1);
        if (vertraut) {
            QVERIFY2(berichtet[0].Erfolg, qPrintable(berichtet[0].Grund));
            QVERIFY(sitzung.value("tls").toBool());
            // The login uses the sender address with the password, over TLS.
            QCOMPARE(Liste(sitzung.value("auth")), (QStringList{Absender, passwort}));
            QCOMPARE(sitzung.value("mails").toArray().size(), 1);
        } else {
            QVERIFY(!berichtet[0].Erfolg);
            QVERIFY(!berichtet[0].Grund.isEmpty());
            QVERIFY(sitzung.value("auth").isNull());
            QVERIFY(sitzung.value("mails").toArray().isEmpty());
            // Without STARTTLS or trust the session stops before any command the server records,
            // so there is no login and no mail.
            QVERIFY(Liste(sitzung.value("commands")).isEmpty());
        }
        // In every row the raw record shows neither AUTH nor MAIL FROM nor the password, in plain
        // or in Base64 form.
        QVERIFY2(!roh.contains("AUTH") && !roh.contains("MAIL FROM") && !roh.contains(passwort)
                     && !roh.contains(passwort.toUtf8().toBase64()),
                 qPrintable(roh));
    }

};

// Runs the slots under a QCoreApplication, without a GUI.
QTEST_GUILESS_MAIN(TestEmailVersand)
#include "tst_emailversand.moc"
