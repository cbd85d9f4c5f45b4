#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <initializer_list>

// The charger's line protocol: checksums, answer matching and field access.
// Everything here is a pure function of its text arguments.
namespace corvane {

// Decimal sum of the UTF-16 code units of `ueber`, at least five digits.
QString bildepruefsumme(QStringView ueber);
// bildepruefsumme(ueber) == pruefsumme, without building the text.
bool PruefsummeStimmt(QStringView ueber, QStringView pruefsumme);

// Checksum test of a received buffer ending in checksum + CR LF.
bool PruefsummeKorrekt(QStringView S);

// A charger command with its checksum appended, ready for fuehrebefelaus.
QString MitPruefsumme(QStringView befehl);

// `teile` one after another as the bytes of a line on the wire: Latin-1, '?'
// for what Latin-1 cannot hold, CR LF at the end.
QByteArray MitZeilenende(std::initializer_list<QStringView> teile);

// Bridge failure lines, in the order they are tested.
inline constexpr const char *Fehlerzeilen[] = {"*Daneben", "*Lesefehler", "*Schreibfehler!"};

enum class Abgleich {
    Warten,     // nothing acceptable in the buffer yet
    Fehlerzeile,// the bridge reported a failure: counts as an answer
    Angenommen, // an answer with the key and a good checksum
    Verworfen,  // an answer with the key but a bad checksum: clear and keep waiting
};

// The matching key of a request: "*" and characters 2-4 of the line, after
// dropping the 15-character "SETTIMEOUTnnnnn" prefix when there is one.
QString AntwortSchluessel(QStringView Befehl);

// One look at the receive buffer during an exchange. On Angenommen with
// `mustDelete`, `puffer` is cut to the answer line (key up to the first CR LF).
Abgleich PruefeAntwort(QString &puffer, QStringView schluessel, bool mustDelete);

// 1-based, inclusive field of an answer line; positions past the end are cut.
QString Feld(QStringView antwort, int von, int bis);
// Positions 5 ... L-7 of an accepted answer: everything between code and checksum.
QString Nutzdaten(QStringView antwort);

// Decimal integer of a field; a text that is not a number gives 0.
qint64 GanzzahlAus(QStringView text);
// The same within 32 bits: a value that does not fit gives 0.
int GanzzahlAus32(QStringView text);
// Decimal number with "." or "," as separator; not a number gives 0.
double KommazahlAus(QStringView text);

namespace befehl {
inline constexpr const char *Softwareversion = "?002";
inline constexpr const char *NenndatenHF = "?001";
inline constexpr const char *NenndatenCompact = "?033";
inline constexpr const char *Variante = "?027";
inline constexpr const char *VarianteHFX = "?032";
inline constexpr const char *Ampel = "?005";
inline constexpr const char *AmpelHF = "?043";
inline constexpr const char *Messwerte = "?034";
inline constexpr const char *SpannungHF = "?054";
inline constexpr const char *StromHF = "?055";
inline constexpr const char *TemperaturHF = "?056";
inline constexpr const char *Betriebszeit = "?060";
inline constexpr const char *Ladephase = "?020"; // operating time on a Kelvor
inline constexpr const char *Elektrolyt = "?044";
inline constexpr const char *Ladezeit = "?022";
} // namespace befehl

namespace pipe {
inline constexpr const char *ClosePort = ":PIPE:CLOSEPORT";
inline constexpr const char *OpenPort = ":PIPE:OPENPORT";
inline constexpr const char *Enumerate = ":PIPE:ENUMERATE";
inline constexpr const char *Shutdown = ":PIPE:SHUTDOWN";
inline constexpr const char *ProgSerial = ":PIPE:PROGSERIAL:";
} // namespace pipe

} // namespace corvane
