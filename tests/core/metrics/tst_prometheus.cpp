#include "charger/usbdevicethread.h"
#include "metrics/metrikerfassung.h"
#include "metrics/metrikserver.h"

#include "core/charger/ladegeraetaufbau.h"
#include "metrikhilfe.h"

#include <QDir>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <mutex>

using namespace corvane;
using namespace corvane::test;

#if defined(__SANITIZE_THREAD__)
// Under the thread sanitizer a process that has started a child may start no
// thread afterwards, and Qt's network access and the server start threads
// here. The child runs nothing of ours: it is replaced by Prometheus at once.
extern "C" const char *__tsan_default_options()
{
    return "die_after_fork=0";
}
#endif

namespace {

// A Prometheus of its own on a loopback port, scraping one target every
// second, with its configuration and storage in a temporary folder. Ended
// when the object goes.
class TPrometheus {
public:
    static QString Programm() { return QStandardPaths::findExecutable(QStringLiteral("prometheus")); }

    bool Starte(quint16 ziel)
    {
        QFile konfiguration(FOrdner.filePath(QStringLiteral("prometheus.yml")));
        if (!konfiguration.open(QIODevice::WriteOnly))
            return false;
        konfiguration.write(QStringLiteral("global:\n"
                                           "  scrape_interval: 1s\n"
                                           "  scrape_timeout: 1s\n"
                                           "  evaluation_interval: 1s\n"
                                           "scrape_configs:\n"
                                           "  - job_name: corvane\n"
                                           "    static_configs:\n"
                                           "      - targets: ['127.0.0.1:%1']\n")
                                .arg(ziel)
                                .toUtf8());
        konfiguration.close();
        FPort = FreierPort();
        FProzess.setProcessChannelMode(QProcess::MergedChannels);
        StirbtMitDemTest(FProzess);
        FProzess.start(Programm(), {QStringLiteral("--config.file=") + konfiguration.fileName(),
                                    QStringLiteral("--storage.tsdb.path=") + FOrdner.filePath(QStringLiteral("daten")),
                                    QStringLiteral("--web.listen-address=127.0.0.1:%1").arg(FPort),
                                    QStringLiteral("--log.level=warn")});
        return FProzess.waitForStarted(10'000);
    }

    ~TPrometheus()
    {
        if (FProzess.state() == QProcess::NotRunning)
            return;
        FProzess.terminate();
        if (!FProzess.waitForFinished(15'000)) {
            FProzess.kill();
            FProzess.waitForFinished(5'000);
        }
    }

    // The result vector of an instant query; empty when nothing matches yet
    // or Prometheus does not answer.
    QJsonArray Frage(const QString &abfrage)
    {
        QNetworkAccessManager netz;
        netz.setProxy(QNetworkProxy::NoProxy); // loopback only, whatever the environment says
        QUrl url(QStringLiteral("http://127.0.0.1:%1/api/v1/query").arg(FPort));
        url.setQuery(QStringLiteral("query=") + QString::fromLatin1(QUrl::toPercentEncoding(abfrage)));
        QNetworkRequest anfrage(url);
        anfrage.setTransferTimeout(10'000);
        QNetworkReply *antwort = netz.get(anfrage);
        QEventLoop schleife;
        QObject::connect(antwort, &QNetworkReply::finished, &schleife, &QEventLoop::quit);
        QTimer::singleShot(15'000, &schleife, &QEventLoop::quit);
        schleife.exec();
        const QByteArray inhalt = antwort->isFinished() ? antwort->readAll() : QByteArray();
        antwort->abort();
        antwort->deleteLater();
        return QJsonDocument::fromJson(inhalt).object().value(QStringLiteral("data")).toObject().value(
            QStringLiteral("result")).toArray();
    }

    // Asks every half second, for up to 60 s, until a series answers `abfrage`
    // with `wert`; the last series seen.
    QJsonObject WarteAuf(const QString &abfrage, const QString &wert)
    {
        QJsonObject zuletzt;
        for (int i = 0; i < 120; ++i) {
            const QJsonArray ergebnis = Frage(abfrage);
            if (!ergebnis.isEmpty()) {
                zuletzt = ergebnis.first().toObject();
                if (zuletzt.value(QStringLiteral("value")).toArray().at(1).toString() == wert)
                    return zuletzt;
            }
            if (FProzess.state() == QProcess::NotRunning)
                break;
            QTest::qWait(500);
        }
        return zuletzt;
    }

    QByteArray Ausgabe() { return FProzess.readAll(); }

private:
    QTemporaryDir FOrdner;
    QProcess FProzess;
    quint16 FPort = 0;
};

QString Wert(const QJsonObject &serie) { return serie.value(QStringLiteral("value")).toArray().at(1).toString(); }
QString Label(const QJsonObject &serie, const char *name)
{
    return serie.value(QStringLiteral("metric")).toObject().value(QLatin1String(name)).toString();
}

} // namespace

// A real Prometheus scrapes the endpoint and hands the values back through
// its query API, labels with every character the format has to escape included.
class TestPrometheus : public QObject {
    Q_OBJECT
private slots:
    void abrufDurchPrometheus()
    {
        if (TPrometheus::Programm().isEmpty())
            QSKIP("prometheus is not installed (Debian package prometheus)");

        // Prometheus scrapes until the server is there.
        const quint16 port = FreierPort();
        TPrometheus prometheus;
        QVERIFY(prometheus.Starte(port));

        LadegeraetAufbau a;
        std::vector<std::unique_ptr<TUSBDevice>> liste;
        liste.push_back(a.Neu(QStringLiteral("Volmar Compact"), QStringLiteral("C1"), CompactDaten()));
        liste.push_back(a.Neu(QStringLiteral("Volmar HF"), QStringLiteral("H1"),
                              {{"002", "V3.02"}, {"001", "0048/0100"}, {"043", "002"}, {"054", " 52.75"},
                               {"055", " 100.5"}, {"056", " 253"}}));
        const QString name = QStringLiteral("Lader \"Nord\" C:\\Halle\nzweite Zeile\r\tÄÖÜ ß 電池 🔋");
        liste[0]->SetzeUserBezeichnung(name);
        liste[0]->SetzeUserGruppe(QStringLiteral("Halle 1"));
        liste[0]->SetzeBatteriegruppe(2);
        for (const auto &geraet : liste)
            geraet->Verbindung().PolleAnlage();

        // The records change on this thread while the server reads them on its own.
        std::mutex listenLock;
        TMetrikServer::TGrenzen grenzen;
        grenzen.ZwischenspeicherMs = 0;
        TMetrikServer server(
            a.Uhr,
            [&] {
                std::lock_guard lock(listenLock);
                const TMetrikStand stand = ErfasseStand(liste, a.Kontext);
                return FormatiereMetriken(stand.Programm, stand.Ladegeraete);
            },
            grenzen);
        QVERIFY(server.Lausche(QStringLiteral("127.0.0.1"), port));

        const QJsonObject up = prometheus.WarteAuf(QStringLiteral("up{job=\"corvane\"}"), QStringLiteral("1"));
        QVERIFY2(Wert(up) == QStringLiteral("1"), prometheus.Ausgabe().constData());

        const QJsonObject spannung =
            prometheus.WarteAuf(QStringLiteral("corvane_charger_voltage_volts{serial=\"C1\"}"), QStringLiteral("48.123"));
        QCOMPARE(Wert(spannung), QStringLiteral("48.123"));
        QCOMPARE(Label(spannung, "designation"), name);
        QCOMPARE(Label(spannung, "group"), QStringLiteral("Halle 1"));
        QCOMPARE(Label(spannung, "battery_group"), QStringLiteral("2"));

        QCOMPARE(Wert(prometheus.WarteAuf(QStringLiteral("corvane_charger_voltage_volts{serial=\"H1\"}"),
                                          QStringLiteral("52.75"))),
                 QStringLiteral("52.75"));
        const QJsonObject info = prometheus.WarteAuf(QStringLiteral("corvane_charger_info{serial=\"H1\"}"), QStringLiteral("1"));
        QCOMPARE(Label(info, "type"), QStringLiteral("volmar_hf"));
        QCOMPARE(Label(info, "software"), QStringLiteral("V3.02"));
        QCOMPARE(Wert(prometheus.WarteAuf(QStringLiteral("corvane_chargers"), QStringLiteral("2"))), QStringLiteral("2"));
        QCOMPARE(Wert(prometheus.WarteAuf(QStringLiteral("corvane_charger_phase{serial=\"C1\"}"), QStringLiteral("4"))),
                 QStringLiteral("4"));

        // A later reading reaches Prometheus with a later scrape.
        {
            std::lock_guard lock(listenLock);
            a.Geraete[QStringLiteral("C1")].Daten[QStringLiteral("034")] = QStringLiteral("49500;01234;00025");
            liste[0]->Verbindung().PolleAnlage();
        }
        QCOMPARE(Wert(prometheus.WarteAuf(QStringLiteral("corvane_charger_voltage_volts{serial=\"C1\"}"),
                                          QStringLiteral("49.5"))),
                 QStringLiteral("49.5"));
    }
};

QTEST_GUILESS_MAIN(TestPrometheus)
#include "tst_prometheus.moc"
