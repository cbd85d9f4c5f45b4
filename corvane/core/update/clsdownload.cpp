/*
 * Downloads one file over HTTP or HTTPS with libcurl on a worker thread and reports the result to
 * the thread that owns the TDownloadClass. Each start runs a TLadevorgang on a new thread. Its
 * Lade sends a HEAD for the length, then fetches the body into a QTemporaryFile beside the target,
 * either in ranged pieces or in one GET. The curl callbacks Schreibe and Kopfzeile fill a shared
 * TEmpfang with the bytes, the running SHA-256, the Content-Range header and any refusal reason,
 * while Abbruchtest polls the cancel flag. A complete file is renamed into place and Fertig
 * carries the result back.
 */
#include "update/clsdownload.h"

#include "update/updatelog.h"
#include "util/utils.h"

#include <curl/curl.h>

#include <QCryptographicHash>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryFile>
#include <QUrl>

#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>

namespace corvane {

namespace {

// Deleter so that the unique_ptr releases the easy handle with curl_easy_cleanup on every return
// path of Lade.
struct TCurlFrei {
    void operator()(CURL *curl) const { curl_easy_cleanup(curl); }
};

void CurlBereit()
{
    // call_once runs curl_global_init once per process, before the first easy handle is made, even
    // if two downloads get here at the same time.
    static std::once_flag einmal;
    std::call_once(einmal, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// What one request brings; written by the curl callbacks on the download thread.
struct TEmpfang {
    CURL *Curl = nullptr;
    QFile *Datei = nullptr;
    QCryptographicHash *Summe = nullptr;
    qint64 Grenze = -1;     // bytes this request may bring; -1 = no limit
    // Bytes of the current request only; Hole resets it before each piece.
    qint64 Bytes = 0;
    QByteArray ContentRange;
    QString Fehler;         // why a write was refused
};

// Body callback. It refuses data from any status other than 200 or 206, so an error page never
// lands in the file, and it refuses a chunk that would pass Grenze. Returning 0 instead of the
// byte count makes curl end the transfer with a write error, and Hole then reports Fehler as the
// reason.
size_t Schreibe(char *daten, size_t groesse, size_t anzahl, void *benutzer)
{
    auto *e = static_cast<TEmpfang *>(benutzer);
    const auto n = qint64(groesse * anzahl);
    long code = 0;
    curl_easy_getinfo(e->Curl, CURLINFO_RESPONSE_CODE, &code);
    if (code != 200 && code != 206) {
        e->Fehler = QStringLiteral("server answered %1").arg(code);
        return 0;
    }
    // Example: with Grenze 40960 and 40000 bytes already taken, a chunk of 2000 would make 42000
    // and is refused.
    if (e->Grenze >= 0 && e->Bytes + n > e->Grenze) {
        e->Fehler = QStringLiteral("server sent more than %1 bytes").arg(e->Grenze);
        return 0;
    }
    if (e->Datei->write(daten, n) != n) {
        e->Fehler = QStringLiteral("cannot write %1: %2").arg(e->Datei->fileName(), e->Datei->errorString());
        return 0;
    }
    // The digest is fed only with bytes that reached the file, in arrival order.
    e->Summe->addData(QByteArrayView(daten, n));
    e->Bytes += n;
    return size_t(n);
}

// Called for each header line of every response, the HEAD included. The name is matched
// case-insensitively and the value is kept without surrounding space or the line end. Returning
// the full size tells curl the line was consumed.
size_t Kopfzeile(char *daten, size_t groesse, size_t anzahl, void *benutzer)
{
    auto *e = static_cast<TEmpfang *>(benutzer);
    const QByteArray zeile(daten, qsizetype(groesse * anzahl));
    constexpr QByteArrayView schluessel("content-range:");
    if (zeile.size() > schluessel.size() && zeile.first(schluessel.size()).toLower() == schluessel)
        e->ContentRange = zeile.mid(schluessel.size()).trimmed();
    return groesse * anzahl;
}

// Progress callback: a nonzero return makes curl abort the running perform, so a cancel takes
// effect during a transfer and not only between pieces.
int Abbruchtest(void *benutzer, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    return static_cast<const std::atomic<bool> *>(benutzer)->load() ? 1 : 0;
}

// "bytes 40960-81919/100000": the first byte and the total (-1 for "*").
bool LiesContentRange(const QByteArray &text, qint64 &anfang, qint64 &gesamt)
{
    // For "bytes 40960-81919/100000" anfang is 40960 and gesamt is 100000. The end value must
    // match but is not used: HoleStuecke checks the length by the bytes actually received.
    static const QRegularExpression muster(QStringLiteral("^bytes\\s+(\\d+)-(\\d+)/(\\d+|\\*)$"),
                                           QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch treffer = muster.match(QString::fromLatin1(text));
    if (!treffer.hasMatch())
        return false;
    anfang = treffer.captured(1).toLongLong();
    gesamt = treffer.captured(3) == QLatin1String("*") ? -1 : treffer.captured(3).toLongLong();
    return true;
}

// One download on the download thread, from the HEAD to the rename.
class TLadevorgang {
public:
    // Holds references, so the order and the cancel flag must outlive the object. Here they are
    // the thread lambda's copy of the order and the TDownloadClass member.
    TLadevorgang(const TDownloadAuftrag &auftrag, const std::atomic<bool> &abbrechen,
                 std::function<void(qint64, qint64)> melde)
        : FAuftrag(auftrag), FAbbrechen(abbrechen), FMelde(std::move(melde))
    {
    }

    TDownloadErgebnis Lade();

private:
    TDownloadErgebnis Fehler(const QString &grund);
    void Grundeinstellungen(const QByteArray &url);
    bool Hole(const QByteArray &bereich);
    bool HoleStuecke(qint64 laenge);

    const TDownloadAuftrag &FAuftrag;
    const std::atomic<bool> &FAbbrechen;
    std::function<void(qint64, qint64)> FMelde;
    std::unique_ptr<CURL, TCurlFrei> FCurl;
    // curl is given the addresses of FEmpfang, FFehlertext and FAbbrechen, so the object must stay
    // where it is while FCurl lives.
    TEmpfang FEmpfang;
    QCryptographicHash FSumme{QCryptographicHash::Sha256};
    QByteArray FZertifikate;
    char FFehlertext[CURL_ERROR_SIZE] = {};
    QString FGrund;
    bool FAbgebrochen = false;
    // Status of the last request, read by HoleStuecke and Lade.
    long FCode = 0;
};

// Copies FAbgebrochen into the result, so a cancel seen by Hole stays visible to the caller.
TDownloadErgebnis TLadevorgang::Fehler(const QString &grund)
{
    TDownloadErgebnis ergebnis;
    ergebnis.Grund = grund;
    ergebnis.Abgebrochen = FAbgebrochen;
    return ergebnis;
}

void TLadevorgang::Grundeinstellungen(const QByteArray &url)
{
    CURL *c = FCurl.get();
    curl_easy_setopt(c, CURLOPT_URL, url.constData());
    // Only http and https, and no redirects, so every request stays on the host of the given URL.
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
    // No proxy at all, not even one from the environment.
    curl_easy_setopt(c, CURLOPT_PROXY, "");
    // Without signals, curl's timeouts work on a thread that is not the main thread.
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, long(FAuftrag.Grenzen.VerbindenMs));
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
    // A transfer slower than 1 byte per second for StauSekunden ends; std::max keeps that time at
    // one second or more.
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, long(std::max(1, FAuftrag.Grenzen.StauSekunden)));
    // Peer certificate and host name are both verified; the Https flag of the result depends on
    // this.
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    FZertifikate = FAuftrag.Grenzen.Zertifikatsdatei.toLocal8Bit();
    if (!FZertifikate.isEmpty())
        curl_easy_setopt(c, CURLOPT_CAINFO, FZertifikate.constData());
    // curl writes its message into FFehlertext during a perform, so the buffer must live as long
    // as the handle.
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, FFehlertext);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &Schreibe);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &FEmpfang);
    curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, &Kopfzeile);
    curl_easy_setopt(c, CURLOPT_HEADERDATA, &FEmpfang);
    // The xferinfo callback is only called while progress reporting is on.
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, &Abbruchtest);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, &FAbbrechen);
    // Built once per process from the version text with its spaces removed.
    static const QByteArray kennung = "Corvane/" + VersionAlsText().toUtf8().replace(' ', "");
    curl_easy_setopt(c, CURLOPT_USERAGENT, kennung.constData());
}

// One request; `bereich` empty = the whole file. False with FGrund set on any
// failure, a status outside 2xx included.
bool TLadevorgang::Hole(const QByteArray &bereich)
{
    CURL *c = FCurl.get();
    // Per-request state is reset so that a reason or Content-Range left from the previous piece is
    // not taken for this one.
    FEmpfang.Bytes = 0;
    FEmpfang.ContentRange.clear();
    FEmpfang.Fehler.clear();
    FFehlertext[0] = '\0';
    // A null range clears any range an earlier piece set.
    curl_easy_setopt(c, CURLOPT_RANGE, bereich.isEmpty() ? nullptr : bereich.constData());
    const CURLcode ergebnis = curl_easy_perform(c);
    FCode = 0;
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &FCode);
    // The cancel flag is checked before curl's code, so an aborted transfer reads as "cancelled"
    // and not as a callback failure.
    if (FAbbrechen.load()) {
        FAbgebrochen = true;
        FGrund = QStringLiteral("cancelled");
        return false;
    }
    if (ergebnis != CURLE_OK) {
        // The write callback's reason is the most specific, then curl's own buffer, then the
        // generic text for the code.
        FGrund = !FEmpfang.Fehler.isEmpty()   ? FEmpfang.Fehler
                 : FFehlertext[0] != '\0' ? QString::fromUtf8(FFehlertext).trimmed()
                                          : QString::fromUtf8(curl_easy_strerror(ergebnis));
        return false;
    }
    // A HEAD has no body, so Schreibe never checks its status; this test catches a HEAD answered
    // with, for example, 404.
    if (FCode < 200 || FCode > 299) {
        FGrund = QStringLiteral("server answered %1").arg(FCode);
        return false;
    }
    return true;
}

// Every piece must start where the last one ended and bring exactly its
// length: a server that contradicts its HEAD fails the download.
bool TLadevorgang::HoleStuecke(qint64 laenge)
{
    // Example for 100000 bytes: "0-40959", then "40960-81919", then the open range "81920-"
    // expecting 18080 bytes.
    qint64 pos = 0;
    while (pos < laenge) {
        const qint64 stueck = std::min(DownloadStueck, laenge - pos);
        const QByteArray bereich = laenge - pos > DownloadStueck
                                       ? QByteArray::number(pos) + '-' + QByteArray::number(pos + stueck - 1)
                                       : QByteArray::number(pos) + '-';
        // A server that ignores the range answers the first piece with the
        // whole file; that is taken as it is.
        FEmpfang.Grenze = pos == 0 ? laenge : stueck;
        if (!Hole(bereich))
            return false;
        // A 206 must name the same start as the request and, when it gives a total, the same total
        // as the HEAD.
        if (FCode == 206) {
            qint64 anfang = -1;
            qint64 gesamt = -1;
            if (!LiesContentRange(FEmpfang.ContentRange, anfang, gesamt) || anfang != pos
                || (gesamt >= 0 && gesamt != laenge)) {
                FGrund = QStringLiteral("range %1 answered with \"%2\"")
                             .arg(QString::fromLatin1(bereich), QString::fromLatin1(FEmpfang.ContentRange));
                return false;
            }
            if (FEmpfang.Bytes != stueck) {
                FGrund = QStringLiteral("range %1 brought %2 bytes instead of %3")
                             .arg(QString::fromLatin1(bereich))
                             .arg(FEmpfang.Bytes)
                             .arg(stueck);
                return false;
            }
            pos += stueck;
        } else if (FCode == 200 && pos == 0) {
            if (FEmpfang.Bytes != laenge) {
                FGrund = QStringLiteral("file of %1 bytes instead of %2").arg(FEmpfang.Bytes).arg(laenge);
                return false;
            }
            pos = laenge;
        } else {
            FGrund = QStringLiteral("server answered %1 to range %2").arg(FCode).arg(QString::fromLatin1(bereich));
            return false;
        }
        // Progress is reported after each accepted piece, as bytes so far out of laenge.
        FMelde(pos, laenge);
    }
    // The range is cleared so that a later request on this handle starts without one.
    curl_easy_setopt(FCurl.get(), CURLOPT_RANGE, nullptr);
    return true;
}

TDownloadErgebnis TLadevorgang::Lade()
{
    // StrictMode rejects malformed URLs. Besides being valid, the URL must have the http or https
    // scheme and a host.
    const QUrl url(FAuftrag.Url, QUrl::StrictMode);
    const QString schema = url.scheme().toLower();
    if (!url.isValid() || (schema != QLatin1String("http") && schema != QLatin1String("https"))
        || url.host().isEmpty())
        return Fehler(QStringLiteral("not an http or https URL: %1").arg(FAuftrag.Url));
    // A target path with no file name part leaves nothing to name the temporary file after.
    const QFileInfo ziel(FAuftrag.ZielDatei);
    if (ziel.fileName().isEmpty())
        return Fehler(QStringLiteral("no target file"));

    CurlBereit();
    // Each download uses a new easy handle.
    FCurl.reset(curl_easy_init());
    if (!FCurl)
        return Fehler(QStringLiteral("HTTP library not usable"));
    FEmpfang.Curl = FCurl.get();
    FEmpfang.Summe = &FSumme;
    Grundeinstellungen(url.toEncoded());

    // NOBODY turns the first request into a HEAD.
    curl_easy_setopt(FCurl.get(), CURLOPT_NOBODY, 1L);
    if (!Hole({}))
        return Fehler(FGrund);
    curl_off_t laenge = -1;
    // curl reports -1 when the HEAD gave no Content-Length.
    curl_easy_getinfo(FCurl.get(), CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &laenge);
    // A Hoechstgroesse of 0 means no limit. An unknown length is not checked here but bounded
    // later through Grenze.
    if (FAuftrag.Hoechstgroesse > 0 && laenge > FAuftrag.Hoechstgroesse)
        return Fehler(QStringLiteral("file of %1 bytes, more than %2").arg(laenge).arg(FAuftrag.Hoechstgroesse));

    // QTemporaryFile replaces XXXXXX with a unique part. Placing the file in the target's folder
    // keeps the final rename on one file system. QTemporaryFile deletes the file when destroyed
    // unless told otherwise, so every early return below discards the partial download.
    QTemporaryFile teil(ziel.absoluteFilePath() + QStringLiteral(".XXXXXX.teil"));
    if (!teil.open())
        return Fehler(QStringLiteral("cannot create a file beside %1: %2").arg(ziel.absoluteFilePath(),
                                                                                teil.errorString()));
    FEmpfang.Datei = &teil;
    curl_easy_setopt(FCurl.get(), CURLOPT_NOBODY, 0L);
    // HTTPGET switches the handle back from HEAD to a GET.
    curl_easy_setopt(FCurl.get(), CURLOPT_HTTPGET, 1L);
    qint64 bytes = 0;
    // With no known length: one plain GET, capped by Hoechstgroesse when that is set. Only 200 is
    // accepted, and no progress is reported.
    if (laenge < 0) {
        FEmpfang.Grenze = FAuftrag.Hoechstgroesse > 0 ? FAuftrag.Hoechstgroesse : -1;
        if (!Hole({}))
            return Fehler(FGrund);
        if (FCode != 200)
            return Fehler(QStringLiteral("server answered %1 to a plain GET").arg(FCode));
        bytes = FEmpfang.Bytes;
    } else {
        if (!HoleStuecke(laenge))
            return Fehler(FGrund);
        // HoleStuecke has already checked every piece's length, so the total is laenge.
        bytes = laenge;
    }
    // flush before close, so that a write error in buffered data is reported here.
    if (!teil.flush())
        return Fehler(QStringLiteral("cannot write %1: %2").arg(teil.fileName(), teil.errorString()));
    teil.close();

    TDownloadErgebnis ergebnis;
    ergebnis.Bytes = bytes;
    ergebnis.Https = schema == QLatin1String("https");
    // FSumme has seen every accepted body byte. The expected digest is trimmed and lower-cased
    // before it is compared with the hex result. With no expected digest, Pruefung stays Keine.
    if (!FAuftrag.Sha256.isEmpty())
        ergebnis.Pruefung = FSumme.result().toHex() == FAuftrag.Sha256.trimmed().toLower().toLatin1()
                                ? TPruefung::Bestanden
                                : TPruefung::Fehlgeschlagen;
    ergebnis.Datei = ziel.absoluteFilePath();
    // On a mismatch the file goes beside the target under the suffix, so the target name never
    // holds a file that failed its digest.
    if (ergebnis.Pruefung == TPruefung::Fehlgeschlagen)
        ergebnis.Datei += QLatin1String(Pruefsummenfehler);
    std::error_code fehler;
    // std::filesystem::rename replaces an existing regular file at the destination.
    std::filesystem::rename(std::filesystem::path(teil.fileName().toStdU16String()),
                            std::filesystem::path(ergebnis.Datei.toStdU16String()), fehler);
    if (fehler)
        return Fehler(QStringLiteral("cannot rename %1 to %2: %3")
                          .arg(teil.fileName(), ergebnis.Datei, QString::fromLocal8Bit(fehler.message())));
    // After the rename the temporary name no longer exists, so auto-remove is switched off.
    teil.setAutoRemove(false);
    ergebnis.Erfolg = true;
    return ergebnis;
}

} // namespace

TDownloadClass::TDownloadClass(QObject *parent)
    : QObject(parent)
{
    // Registers the type so TDownloadErgebnis can travel through queued connections.
    qRegisterMetaType<TDownloadErgebnis>();
}

TDownloadClass::~TDownloadClass()
{
    // The cancel flag is set before joining, so the thread ends soon instead of finishing the
    // download.
    FAbbrechen = true;
    if (FThread.joinable())
        FThread.join();
}

bool TDownloadClass::DownloadfileFromInternet(const TDownloadAuftrag &auftrag)
{
    // FLaeuft is cleared only inside the queued call that emits Fertig. Once it is false, the
    // previous thread has already posted its result, so the join below only waits for that thread
    // to exit.
    if (FLaeuft)
        return false;
    if (FThread.joinable())
        FThread.join(); // the last one has reported already and is on its way out
    FLaeuft = true;
    FAbbrechen = false;
    // auftrag is captured by value, so the caller's object may go away once this returns.
    FThread = std::thread([this, auftrag] {
        TDownloadErgebnis ergebnis;
        try {
            // Progress reaches the owner thread through a queued invokeMethod.
            TLadevorgang vorgang(auftrag, FAbbrechen, [this](qint64 bytes, qint64 laenge) {
                QMetaObject::invokeMethod(
                    this, [this, bytes, laenge] { emit Fortschritt(bytes, laenge); }, Qt::QueuedConnection);
            });
            ergebnis = vorgang.Lade();
        } catch (const std::exception &e) {
            ergebnis = {};
            ergebnis.Grund = QString::fromUtf8(e.what());
        }
        if (ergebnis.Erfolg)
            qCInfo(lcUpdate) << "downloaded" << auftrag.Url << "to" << ergebnis.Datei << ergebnis.Bytes << "bytes";
        else
            qCWarning(lcUpdate) << "download of" << auftrag.Url << "failed:" << ergebnis.Grund;
        QMetaObject::invokeMethod(
            this,
            [this, ergebnis] {
                // FLaeuft is cleared before Fertig, so a handler of Fertig may start the next
                // download at once.
                FLaeuft = false;
                emit Fertig(ergebnis);
            },
            Qt::QueuedConnection);
    });
    return true;
}

void TDownloadClass::Abbrechen()
{
    // Only sets the flag. Abbruchtest sees it during a transfer and Hole sees it after one.
    FAbbrechen = true;
}

} // namespace corvane
