/*
 * Sends one message over SMTP through libcurl's easy interface. SendeUeberSmtp first checks the
 * host, the recipients and the sender, then builds the text with NachrichtText and feeds it to
 * curl through the Lies read callback, with the recipients as an RCPT list. When a
 * TSitzungsabbruch is given, curl opens and closes its sockets through it and polls it through the
 * progress callback, so Abbrechen on another thread can shut the sockets down and stop a name
 * lookup. FLock serialises opening, closing and shutting down. A failure is reported as the text
 * from curl's error buffer or error code, plus the server's reply code.
 */
#include "notify/emailversand.h"

#include "notify/notifylog.h"

#include <curl/curl.h>

#include <QDateTime>

#include <cstring>
#include <memory>
#include <mutex>

#include <sys/socket.h>
#include <unistd.h>

namespace corvane {

namespace {

// Deleter for both unique_ptr types below, chosen by overload.
struct TCurlFrei {
    void operator()(CURL *curl) const { curl_easy_cleanup(curl); }
    void operator()(curl_slist *liste) const { curl_slist_free_all(liste); }
};

struct TLeser {
    QByteArray Daten;
    qsizetype Pos = 0;
};

// Copies at most groesse*anzahl bytes from the current position; once all data is sent it returns
// 0, which curl takes as the end of the upload.
size_t Lies(char *puffer, size_t groesse, size_t anzahl, void *benutzer)
{
    auto *leser = static_cast<TLeser *>(benutzer);
    const qsizetype n = std::min<qsizetype>(qsizetype(groesse * anzahl), leser->Daten.size() - leser->Pos);
    std::memcpy(puffer, leser->Daten.constData() + leser->Pos, size_t(n));
    leser->Pos += n;
    return size_t(n);
}

// A host that could change the URL (path, user, query) is refused.
bool IstGueltigerHost(const QString &host)
{
    if (host.isEmpty())
        return false;
    for (QChar c : host)
        if (c.unicode() <= 0x20 || c.unicode() == 0x7F || QStringLiteral("/?#@\\[]%").contains(c))
            return false;
    return true;
}

QByteArray SmtpUrl(const QString &host, int port)
{
    const QByteArray h = host.toUtf8();
    const QByteArray name = host.contains(QLatin1Char(':')) ? "[" + h + "]" : h;
    // Example: port 65561 becomes 65561 & 0xFFFF = 25.
    return "smtp://" + name + ":" + QByteArray::number(port & 0xFFFF);
}

void CurlEinmalInitialisieren()
{
    static std::once_flag einmal;
    // call_once runs the global init exactly once, even when the first sends start on several
    // threads at the same moment.
    std::call_once(einmal, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

TVersandErgebnis Fehler(const QString &grund) { return {false, grund}; }

curl_socket_t OeffneSocket(void *benutzer, curlsocktype, curl_sockaddr *adresse)
{
    const int s = static_cast<TSitzungsabbruch *>(benutzer)->Oeffne(adresse->family, adresse->socktype,
                                                                     adresse->protocol);
    // CURL_SOCKET_BAD makes curl fail the connect, so a session started after Abbrechen ends as a
    // failure.
    return s < 0 ? CURL_SOCKET_BAD : s;
}

int SchliesseSocket(void *benutzer, curl_socket_t s)
{
    static_cast<TSitzungsabbruch *>(benutzer)->Schliesse(s);
    return 0;
}

// Also asked while curl waits without a socket of its own (name lookup).
int Fortschritt(void *benutzer, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    // A nonzero return makes curl abort the transfer.
    return static_cast<const TSitzungsabbruch *>(benutzer)->Abgebrochen() ? 1 : 0;
}

} // namespace

// The flag is set under the same lock as Oeffne, so no socket can be added after this. shutdown
// wakes any blocked call but leaves closing the descriptor to curl, through Schliesse.
void TSitzungsabbruch::Abbrechen()
{
    std::lock_guard lock(FLock);
    FAbgebrochen = true;
    for (int s : std::as_const(FSockets))
        ::shutdown(s, SHUT_RDWR);
}

bool TSitzungsabbruch::Abgebrochen() const
{
    std::lock_guard lock(FLock);
    return FAbgebrochen;
}

int TSitzungsabbruch::Oeffne(int familie, int typ, int protokoll)
{
    std::lock_guard lock(FLock);
    if (FAbgebrochen)
        return -1;
    // SOCK_CLOEXEC keeps the descriptor from passing into programs started with exec.
    const int s = ::socket(familie, typ | SOCK_CLOEXEC, protokoll);
    if (s >= 0)
        FSockets.append(s);
    return s;
}

void TSitzungsabbruch::Schliesse(int socket)
{
    std::lock_guard lock(FLock);
    // The socket is removed and closed under the lock, so Abbrechen never shuts down a descriptor
    // number that a new socket has reused.
    FSockets.removeOne(socket);
    ::close(socket);
}

TVersandErgebnis SendeUeberSmtp(const TEmailServer &server, const TEmailNachricht &nachricht,
                                TSitzungsabbruch *abbruch)
{
    try {
        const QString host = server.Host.trimmed();
        if (host.isEmpty())
            return Fehler(QStringLiteral("no mail server set"));
        if (!IstGueltigerHost(host))
            return Fehler(QStringLiteral("invalid mail server name"));
        const auto empfaenger = EmpfaengerAdressen(nachricht.Empfaenger);
        if (!empfaenger)
            return Fehler(QStringLiteral("invalid recipient address in \"%1\"").arg(nachricht.Empfaenger));
        if (empfaenger->isEmpty())
            return Fehler(QStringLiteral("no recipient"));
        // The sender is parsed by the recipient rules: an empty sender is accepted, but more than
        // one address is refused.
        const auto absenderGeprueft = EmpfaengerAdressen(nachricht.AbsenderAdresse);
        if (!absenderGeprueft || absenderGeprueft->size() > 1)
            return Fehler(QStringLiteral("invalid sender address"));
        TEmailNachricht text = nachricht;
        // Only the bare address is kept for MAIL FROM, the From header and the user name; the
        // display name stays in AbsenderName.
        text.AbsenderAdresse = absenderGeprueft->isEmpty() ? QString() : absenderGeprueft->first().Adresse;
        const QString &absender = text.AbsenderAdresse;

        CurlEinmalInitialisieren();
        std::unique_ptr<CURL, TCurlFrei> curl(curl_easy_init());
        if (!curl)
            return Fehler(QStringLiteral("mail library not usable"));

        std::unique_ptr<curl_slist, TCurlFrei> rcpt;
        for (const TEmailAdresse &adresse : *empfaenger) {
            curl_slist *neu = curl_slist_append(rcpt.get(), ("<" + adresse.Adresse.toUtf8() + ">").constData());
            if (!neu)
                return Fehler(QStringLiteral("out of memory"));
            // curl_slist_append returns the head of the extended list, which contains the old
            // nodes. release before reset keeps those nodes from being freed twice; on failure
            // rcpt still owns the old list.
            rcpt.release();
            rcpt.reset(neu);
        }

        const QDateTime datum = text.Datum.isValid() ? text.Datum : QDateTime::currentDateTime();
        // READDATA points to leser, so it and the buffers below must live until curl_easy_perform
        // returns; they are locals of this scope.
        TLeser leser{NachrichtText(text, *empfaenger, datum), 0};
        const QByteArray url = SmtpUrl(host, server.Port);
        const QByteArray von = "<" + absender.toUtf8() + ">";
        const QByteArray benutzer = absender.toUtf8();
        const QByteArray passwort = server.Passwort.toUtf8();
        const QByteArray zertifikate = server.Zertifikatsdatei.toLocal8Bit();
        char fehlertext[CURL_ERROR_SIZE] = {};

        CURL *c = curl.get();
        curl_easy_setopt(c, CURLOPT_URL, url.constData());
        // Restricts curl to SMTP whatever the URL holds.
        curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "smtp");
        // Without NOSIGNAL curl may use signals for time-outs, which is not usable off the main
        // thread.
        curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, long(server.VerbindenMs));
        curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, long(server.GesamtMs));
        // The total limit does not cover the wait for the answer to the mail
        // text; without this a silent server holds the sender for 120 s.
        curl_easy_setopt(c, CURLOPT_SERVER_RESPONSE_TIMEOUT, long((server.GesamtMs + 999) / 1000));
        curl_easy_setopt(c, CURLOPT_ERRORBUFFER, fehlertext);
        curl_easy_setopt(c, CURLOPT_MAIL_FROM, von.constData());
        curl_easy_setopt(c, CURLOPT_MAIL_RCPT, rcpt.get());
        curl_easy_setopt(c, CURLOPT_UPLOAD, 1L);
        curl_easy_setopt(c, CURLOPT_READFUNCTION, &Lies);
        curl_easy_setopt(c, CURLOPT_READDATA, &leser);
        curl_easy_setopt(c, CURLOPT_INFILESIZE_LARGE, curl_off_t(leser.Daten.size()));
        if (abbruch) {
            curl_easy_setopt(c, CURLOPT_OPENSOCKETFUNCTION, &OeffneSocket);
            curl_easy_setopt(c, CURLOPT_OPENSOCKETDATA, abbruch);
            curl_easy_setopt(c, CURLOPT_CLOSESOCKETFUNCTION, &SchliesseSocket);
            curl_easy_setopt(c, CURLOPT_CLOSESOCKETDATA, abbruch);
            // curl calls the progress callback only while NOPROGRESS is off.
            curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
            curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, &Fortschritt);
            curl_easy_setopt(c, CURLOPT_XFERINFODATA, abbruch);
        }
        if (!passwort.isEmpty()) {
            // CURLUSESSL_ALL makes the session fail when TLS cannot be established, rather than
            // continue in clear text.
            curl_easy_setopt(c, CURLOPT_USE_SSL, long(CURLUSESSL_ALL));
            curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
            curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
            if (!zertifikate.isEmpty())
                curl_easy_setopt(c, CURLOPT_CAINFO, zertifikate.constData());
            curl_easy_setopt(c, CURLOPT_USERNAME, benutzer.constData());
            curl_easy_setopt(c, CURLOPT_PASSWORD, passwort.constData());
        }

        const CURLcode ergebnis = curl_easy_perform(c);
        if (ergebnis == CURLE_OK)
            return {true, QString()};
        QString grund = QString::fromUtf8(fehlertext).trimmed();
        if (grund.isEmpty())
            grund = QString::fromUtf8(curl_easy_strerror(ergebnis));
        long antwort = 0;
        // The reply code is added only when it is 400 or above and the text does not already
        // mention it. Example: "Login denied" with 535 becomes "Login denied (server answered
        // 535)".
        if (curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &antwort) == CURLE_OK && antwort >= 400
            && !grund.contains(QString::number(antwort)))
            grund += QStringLiteral(" (server answered %1)").arg(antwort);
        return Fehler(grund);
    } catch (const std::exception &e) {
        qCWarning(lcNotify) << "mail session aborted:" << e.what();
        return Fehler(QString::fromUtf8(e.what()));
    } catch (...) {
        return Fehler(QStringLiteral("unexpected error"));
    }
}

} // namespace corvane
