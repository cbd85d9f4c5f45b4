#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

// The text of one plain mail: addresses, headers and body as they go over
// SMTP. Pure functions, callable from any thread.
namespace corvane {

struct TEmailNachricht {
    QString AbsenderAdresse;
    QString AbsenderName;
    QString Empfaenger; // one address or several separated by commas
    QString Betreff;
    QStringList Inhalt; // body lines
    QDateTime Datum;    // the Date header; invalid: the time it is sent
};

// One entry of a recipient text: "addr" or "Name <addr>".
struct TEmailAdresse {
    QString Name;
    QString Adresse;
    friend bool operator==(const TEmailAdresse &, const TEmailAdresse &) = default;
};

// The entries of a comma-separated recipient text; blanks around entries and
// empty entries are dropped. nullopt when an entry holds a control character
// or an address is empty or holds a blank, '<' or '>' (it would change the
// SMTP command).
std::optional<QList<TEmailAdresse>> EmpfaengerAdressen(const QString &Empfaenger);
// The first entry of a recipient text that EmpfaengerAdressen refuses, as
// written (trimmed); empty when the whole text is accepted.
QString AbgelehnteAdresse(const QString &Empfaenger);

// An unstructured header value (the subject): printable ASCII as it is,
// anything else as RFC 2047 encoded words of UTF-8, folded between words so
// that no line exceeds 76 characters; `vorlauf` is the length of the header
// name and ": " before it. Line breaks and other control characters become
// blanks.
QByteArray KopfzeileKodieren(const QString &text, qsizetype vorlauf = 0);

// "Name <addr>" for the From and To headers, the name quoted or encoded.
QByteArray AdressfeldKodieren(const TEmailAdresse &adresse, qsizetype vorlauf = 0);

// The whole message with CRLF line ends: Date, From, To, Subject,
// Message-ID and MIME headers, then the body as UTF-8 plain text (7bit
// when it is short-lined ASCII, base64 otherwise).
QByteArray NachrichtText(const TEmailNachricht &nachricht, const QList<TEmailAdresse> &empfaenger,
                         const QDateTime &datum);

} // namespace corvane
