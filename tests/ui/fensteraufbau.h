#pragma once

#include "charger/usbdevice.h"
#include "charger/usbdevicethread.h"
#include "core/charger/ladegeraetaufbau.h"
#include "discovery/usbverwalter.h"
#include "fixtures/einstellungsfixture.h"
#include "fixtures/tempumgebung.h"
#include "fixtures/testbruecke.h"
#include "fixtures/testuhr.h"
#include "laderaum.h"
#include "shell/mainformcorvane.h"

#include <QCoreApplication>
#include <QFile>
#include <QHash>

#include <memory>

namespace corvane::test {

// The main window over scripted chargers behind the in-memory bridge, on the
// test clock, with no scan thread and no outside program started. Poll cycles
// and scans are driven by hand; DATA_UPDATE is delivered by Verarbeite().
struct FensterAufbau {
    TempUmgebung Umgebung;
    TTestUhr Uhr;
    TTestBruecke Bruecke;
    QHash<QString, TTestLadegeraet> Geraete; // by serial
    QList<QStringList> Starts;               // outside programs (program name first)
    QStringList Argumente{QStringLiteral("corvane")};
    bool ErsterStart = false; // true: no settings file
    QString ProgrammOrdner;   // empty: the folder of the test program
    // 0: every DATA_UPDATE brings the tiles up to date at once, as the tests
    // deliver the events by hand.
    int ZeichenabstandMs = 0;
    int OptionenGeoeffnet = 0;
    std::unique_ptr<Tmainformcorvane> Fenster;

    FensterAufbau()
    {
        Bruecke.Antwort = [this](const QString &serial, const QString &zeile) {
            const auto geraet = Geraete.constFind(serial);
            return geraet == Geraete.constEnd() ? QStringList() : (*geraet)(zeile);
        };
    }

    QString Settingsdatei() const { return Umgebung.datei(QStringLiteral("Corvane.settings")); }

    // Builds the window; `starten` runs the staged start at once. Unless a
    // test wrote one, a settings file with only its root element stands ready,
    // so the run is not a first start (which would log in by itself).
    Tmainformcorvane &Baue(bool starten = true)
    {
        if (!ErsterStart && !QFile::exists(Settingsdatei())) {
            QFile datei(Settingsdatei());
            if (datei.open(QIODevice::WriteOnly))
                datei.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<CorvaneSetting/>\n");
        }
        Tmainformcorvane::TOptionen optionen;
        optionen.Argumente = Argumente;
        optionen.ZeichenabstandMs = ZeichenabstandMs;
        TLaderaum::TEinrichtung &e = optionen.Einrichtung;
        e.Settingsdatei = Settingsdatei();
        e.ProgrammOrdner = ProgrammOrdner;
        e.StandardQuellen = false;
        e.ScanThreadStarten = false;
        e.PollThreadsStarten = false;
        e.Uhr = &Uhr;
        e.Bruecken = &Bruecke;
        e.Starter = [this](const QString &programm, const QStringList &argumente) {
            Starts << (QStringList{QFileInfo(programm).fileName()} + argumente);
            return true;
        };
        Fenster = std::make_unique<Tmainformcorvane>(std::move(optionen));
        Fenster->OptionenDialog = [this](TAnwendungsOptionen &) {
            ++OptionenGeoeffnet;
            return false;
        };
        Fenster->Neustart = [this] {
            Starts << QStringList{QStringLiteral("VurariRO")};
            return true;
        };
        if (starten)
            Fenster->ErzeugeVariablen();
        return *Fenster;
    }

    TLaderaum &Laderaum() { return Fenster->Laderaum(); }

    // A charger found on USB (as two scans would adopt it), answering with `daten`.
    TUSBDevice *Neu(const QString &serial, const QString &bezeichnung = QStringLiteral("Volmar Compact"),
                    const QHash<QString, QString> &daten = CompactDaten())
    {
        Geraete[serial].Daten = daten;
        Laderaum().USBDeviceVerwalter().NeuesDeviceHinzufuegen(serial, bezeichnung);
        return Laderaum().FindeLadegeraet(serial);
    }

    // One poll cycle of the charger, on this thread.
    void Polle(TUSBDevice *geraet) { geraet->Verbindung().PolleAnlage(); }

    // Delivers the queued events (DATA_UPDATE and the like).
    static void Verarbeite()
    {
        for (int i = 0; i < 20; ++i)
            QCoreApplication::processEvents();
    }
};

} // namespace corvane::test
