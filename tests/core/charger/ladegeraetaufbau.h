#pragma once

#include "charger/kontext.h"
#include "charger/usbdevice.h"
#include "fixtures/tempumgebung.h"
#include "fixtures/testbenachrichtigung.h"
#include "fixtures/testbruecke.h"
#include "fixtures/testuhr.h"

#include <QHash>

#include <memory>

namespace corvane::test {

// Charger records on virtual time with scripted chargers behind an in-memory
// bridge; poll cycles are driven by hand.
struct LadegeraetAufbau {
    TempUmgebung Umgebung;
    TTestUhr Uhr;
    TTestBruecke Bruecke;
    TTestBenachrichtigung Post;
    TLadegeraetKontext Kontext{Uhr, Bruecke, &Post};
    QHash<QString, TTestLadegeraet> Geraete; // by serial

    LadegeraetAufbau()
    {
        Kontext.PollThreadsStarten = false;
        Kontext.PortZaehler = 6010;
        Kontext.ReinitDatei = Umgebung.datei(QStringLiteral("Reinit"));
        Bruecke.Antwort = [this](const QString &serial, const QString &zeile) {
            const auto geraet = Geraete.constFind(serial);
            return geraet == Geraete.constEnd() ? QStringList() : (*geraet)(zeile);
        };
    }

    std::unique_ptr<TUSBDevice> Neu(const QString &bezeichnung, const QString &serial,
                                    const QHash<QString, QString> &daten)
    {
        Geraete[serial].Daten = daten;
        auto geraet = std::make_unique<TUSBDevice>(bezeichnung, Kontext);
        geraet->SetzeSerienNummer(serial);
        return geraet;
    }
};

// Answers of a Compact charger in every field the poll cycle reads.
inline QHash<QString, QString> CompactDaten()
{
    return {
        {"002", "V2.15 40000000"}, {"033", "024/080"}, {"027", "001"},        {"005", "004"},
        {"034", "48123;01234;00025"}, {"060", "0000036000"}, {"020", "004"},  {"044", "000"},
        {"022", "03725"},
    };
}

} // namespace corvane::test
