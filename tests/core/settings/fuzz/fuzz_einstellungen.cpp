// libFuzzer target for the settings reader. Any input must read without a
// crash, and what is written after it must be well-formed and stable: a second
// read-write round gives the same options and chargers as the first.
#include "settings/einstellungsdatei.h"

#include <QCoreApplication>
#include <QLoggingCategory>

#include <cstdint>
#include <cstdlib>

using namespace corvane;

namespace {

class TBestand : public TLadegeraeteBestand {
public:
    QList<TLadegeraetDaten> Liste;
    QList<TLadegeraetDaten> Ladegeraete() const override { return Liste; }
    void GespeichertesLadegeraetAnlegen(const TLadegeraetDaten &daten) override { Liste << daten; }
};

struct TRunde {
    TAnwendungsOptionen Optionen;
    TBestand Bestand;
    QByteArray Geschrieben;

    explicit TRunde(const QByteArray &eingabe)
    {
        TEinstellungsdatei datei(QString(), Optionen);
        datei.SetzeGeheimnisse(QStringLiteral("Kestrel4.51"), QStringLiteral("Quorbel"));
        datei.SetzeBestand(&Bestand);
        datei.LadeAusDokument(TEinstellungsDokument::AusXml(eingabe));
        datei.ErzeugeDokument();
        Geschrieben = datei.Dokument().AlsXml();
    }
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    static QCoreApplication app(*argc, *argv);
    QLoggingCategory::setFilterRules(QStringLiteral("corvane.*=false"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *daten, std::size_t groesse)
{
    if (groesse > (1u << 20))
        return 0;
    const TRunde erste(QByteArray(reinterpret_cast<const char *>(daten), static_cast<qsizetype>(groesse)));
    if (!TEinstellungsDokument::AusXml(erste.Geschrieben).Fehlerfrei())
        std::abort();
    const TRunde zweite(erste.Geschrieben);
    const TRunde dritte(zweite.Geschrieben);
    if (!(zweite.Optionen == dritte.Optionen) || !(zweite.Bestand.Liste == dritte.Bestand.Liste))
        std::abort();
    return 0;
}
