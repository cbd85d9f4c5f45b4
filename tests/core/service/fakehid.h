/*
 * Stands in for HID chargers so the service terminal can be tested without hardware.
 * TFakeHidTransport keeps a locked list of plugged fake chargers and opens TFakeHidGeraet handles
 * on them. A handle's writes feed TFakeHidLadegeraet::Empfange, which joins output reports into
 * lines and queues answer reports that the handle's reads pop. Reads that find nothing advance an
 * optional TVirtuelleUhr by their wait, so timeouts cost no real time. The test thread plugs,
 * unplugs and inspects chargers while the terminal's thread reads and writes them, hence the
 * mutexes and atomics.
 */
#pragma once

#include "charger/befehle.h"
#include "service/hidtransport.h"

#include <QMutex>
#include <QMutexLocker>

#include <atomic>
#include <deque>
#include <memory>
#include <thread>

namespace corvane::test {

// Milliseconds that only move when a fake device waits.
struct TVirtuelleUhr {
    // Advanced only by TFakeHidGeraet::LeseReport, so a silent charger moves it by exactly the
    // waits spent: 18 reads of 1000 ms leave it at 18000.
    std::atomic<qint64> Jetzt{0};
    qint64 operator()() const { return Jetzt.load(); }
};

// A HID charger as the service terminal meets it: it collects the output
// reports into lines and answers "?094" and "?194" in 8-byte input reports.
struct TFakeHidLadegeraet {
    // Stumm and Blockiert both send nothing, and Blockiert also makes reads sleep in real time.
    // Fehlerzeile answers every line with a failure line. FalscheSumme sends a correct line whose
    // checksum is altered.
    enum TVerhalten { Antwortet, Stumm, FalscheSumme, Fehlerzeile, Blockiert };

    explicit TFakeHidLadegeraet(QString seriennummer = QStringLiteral("000000012345"), TVerhalten verhalten = Antwortet)
        : Seriennummer(std::move(seriennummer))
        , Verhalten(verhalten)
    {
    }

    QString Seriennummer;
    TVerhalten Verhalten;
    int UnbeantworteteZeilen = 0; // the first N lines go unanswered
    std::atomic<bool> Weg{false}; // unplugged: every access fails

    QMutex Lock; // guards the fields below against the test thread
    QList<QByteArray> Reports;
    QStringList Zeilen;
    QString Teilzeile;
    std::deque<QByteArray> Ausgang;

    void Empfange(const QByteArray &report)
    {
        QMutexLocker l(&Lock);
        Reports.append(report);
        // A 9-byte output report carries its payload in bytes 1 to 7 and the payload length in
        // byte 8. Any other size adds no text but is still recorded. For ABCDEFGHIJ the two
        // reports add 7 and then 3 characters.
        const int anzahl = report.size() == 9 ? report[8] : 0;
        Teilzeile += QString::fromLatin1(report.mid(1, anzahl));
        if (!Teilzeile.endsWith(QStringLiteral("\r\n")))
            return;
        // Lines are stored without their CR LF, so tests compare against bare lines such as
        // ?00200209.
        const QString zeile = Teilzeile.chopped(2);
        Teilzeile.clear();
        Zeilen.append(zeile);
        // Unanswered lines are still recorded, so a test sees every send while the first N get no
        // reply.
        if (UnbeantworteteZeilen > 0) {
            --UnbeantworteteZeilen;
            return;
        }
        Antworte(zeile);
    }

    QStringList GesendeteZeilen()
    {
        QMutexLocker l(&Lock);
        return Zeilen;
    }

private:
    void Antworte(const QString &zeile)
    {
        QString antwort;
        if (Verhalten == Stumm || Verhalten == Blockiert)
            return;
        if (Verhalten == Fehlerzeile) {
            antwort = QStringLiteral("*Lesefehler\r\n");
        } else {
            // Characters 1 to 3 pick the command. A ?194 line first takes its characters 4 to 15
            // as the new serial, so the answer echoes the serial just written.
            const QString code = zeile.mid(1, 3);
            if (code == u"194")
                Seriennummer = zeile.mid(4, 12);
            // Only 094 and 194 answers carry the serial. Any other code is answered with * and the
            // code alone, each followed by its checksum.
            QString rumpf = QLatin1Char('*') + code + (code == u"094" || code == u"194" ? Seriennummer : QString());
            QString summe = bildepruefsumme(rumpf);
            if (Verhalten == FalscheSumme)
                summe[4] = summe[4] == u'9' ? u'0' : QChar(summe[4].unicode() + 1);
            antwort = rumpf + summe + QStringLiteral("\r\n");
        }
        const QByteArray bytes = antwort.toLatin1();
        // Input reports are 8 bytes with no length byte, padded with zeros. A *002 answer of 4 + 5
        // + 2 = 11 bytes becomes two reports, the second ending in 5 zero bytes.
        for (qsizetype i = 0; i < bytes.size(); i += 8) {
            QByteArray report = bytes.mid(i, 8);
            report.append(QByteArray(8 - report.size(), '\0'));
            Ausgang.push_back(report);
        }
    }
};

class TFakeHidGeraet : public THidGeraet {
public:
    TFakeHidGeraet(std::shared_ptr<TFakeHidLadegeraet> ladegeraet, TVirtuelleUhr *uhr)
        : FLadegeraet(std::move(ladegeraet))
        , FUhr(uhr)
    {
    }
    bool SchreibeReport(const QByteArray &report) override
    {
        if (FLadegeraet->Weg)
            return false;
        FLadegeraet->Empfange(report);
        return true;
    }
    std::optional<QByteArray> LeseReport(int ms) override
    {
        // nullopt reports a failed access, unlike the empty array of a read that timed out.
        if (FLadegeraet->Weg)
            return std::nullopt;
        // Blockiert sleeps without the lock and without touching the virtual clock, so only the
        // reading thread waits.
        if (FLadegeraet->Verhalten == TFakeHidLadegeraet::Blockiert) {
            // A real read that waits for data which never comes.
            std::this_thread::sleep_for(std::chrono::milliseconds(ms));
            return QByteArray();
        }
        QMutexLocker l(&FLadegeraet->Lock);
        // Nothing queued counts as a timed-out read: an empty array, with the virtual clock, if
        // any, moved by the full wait.
        if (FLadegeraet->Ausgang.empty()) {
            if (FUhr)
                FUhr->Jetzt += ms;
            return QByteArray();
        }
        QByteArray report = FLadegeraet->Ausgang.front();
        FLadegeraet->Ausgang.pop_front();
        return report;
    }

private:
    std::shared_ptr<TFakeHidLadegeraet> FLadegeraet;
    TVirtuelleUhr *FUhr;
};

// Plug and unplug from the test thread; the terminal enumerates on its own.
class TFakeHidTransport : public THidTransport {
public:
    explicit TFakeHidTransport(TVirtuelleUhr *uhr = nullptr)
        : FUhr(uhr)
    {
    }

    std::shared_ptr<TFakeHidLadegeraet> Stecke(const QString &produkt,
                                               std::shared_ptr<TFakeHidLadegeraet> ladegeraet
                                               = std::make_shared<TFakeHidLadegeraet>())
    {
        QMutexLocker l(&FLock);
        // Paths come from a counter that is never reset, so a charger plugged after an unplug
        // never reuses an earlier path.
        FGeraete.append({{QByteArray("/dev/hidraw") + QByteArray::number(FNaechster++), produkt}, ladegeraet});
        return ladegeraet;
    }
    void Ziehe(const std::shared_ptr<TFakeHidLadegeraet> &ladegeraet)
    {
        QMutexLocker l(&FLock);
        // Weg is set before the entry goes, so handles already opened on this charger fail from
        // then on although they still hold it.
        ladegeraet->Weg = true;
        FGeraete.removeIf([&](const auto &g) { return g.second == ladegeraet; });
    }

    QList<THidGeraeteInfo> Aufzaehlen() override
    {
        QMutexLocker l(&FLock);
        QList<THidGeraeteInfo> liste;
        for (const auto &g : FGeraete)
            liste.append(g.first);
        return liste;
    }
    std::unique_ptr<THidGeraet> Oeffnen(const THidGeraeteInfo &info) override
    {
        QMutexLocker l(&FLock);
        for (const auto &g : FGeraete)
            if (g.first.Pfad == info.Pfad)
                return std::make_unique<TFakeHidGeraet>(g.second, FUhr);
        return nullptr;
    }

private:
    QMutex FLock;
    QList<QPair<THidGeraeteInfo, std::shared_ptr<TFakeHidLadegeraet>>> FGeraete;
    int FNaechster = 0;
    TVirtuelleUhr *FUhr;
};

} // namespace corvane::test
