#pragma once

#include <QMetaType>
#include <QObject>
#include <QString>

#include <atomic>
#include <thread>

// The HTTP downloader of the update check: a HEAD for the length, then the
// file in ranges of 40960 bytes (or one GET when the server gives no length).
// It runs on a thread of its own, reports to the thread that owns the object
// and can be cancelled. The file is written beside the target under a
// temporary name and renamed into place only when it is complete, so that a
// broken download never stands under the target's name.
namespace corvane {

inline constexpr qint64 DownloadStueck = 40960;

struct TDownloadGrenzen {
    int VerbindenMs = 15000;     // connect time-out
    int StauSekunden = 30;       // a transfer that moves no byte for this long ends
    QString Zertifikatsdatei;    // CA bundle for https; empty = the system's store
};

struct TDownloadAuftrag {
    QString Url;                 // http or https; no redirect is followed
    QString ZielDatei;
    QString Sha256;              // expected digest, hex; empty = none
    qint64 Hoechstgroesse = 0;   // a larger file fails; 0 = no limit
    TDownloadGrenzen Grenzen;
};

enum class TPruefung {
    Keine,          // no digest was given
    Bestanden,      // the file has the given digest
    Fehlgeschlagen, // it has not: the file was set aside (see Datei)
};

struct TDownloadErgebnis {
    bool Erfolg = false;      // the whole file arrived with the length the server gave
    bool Abgebrochen = false; // ended by Abbrechen()
    QString Grund;            // why it failed, for the log; empty on success
    QString Datei;            // where the file stands: the target, or beside it after a failed digest
    qint64 Bytes = 0;
    bool Https = false;       // fetched over https with the certificate and host name checked
    TPruefung Pruefung = TPruefung::Keine;

    // Safe to start: a matching digest, or https when no digest was given.
    bool Bestaetigt() const
    {
        return Erfolg
               && (Pruefung == TPruefung::Bestanden || (Pruefung == TPruefung::Keine && Https));
    }
};

// Suffix of a file whose digest did not match; it is kept for the user to see.
inline constexpr char Pruefsummenfehler[] = ".pruefsummenfehler";

class TDownloadClass : public QObject {
    Q_OBJECT
public:
    explicit TDownloadClass(QObject *parent = nullptr);
    // Cancels a running download and waits for its thread (about a second at most).
    ~TDownloadClass() override;

    // Owner thread. Starts `auftrag` on the download thread; false (and nothing
    // happens) while a download runs. Fertig follows exactly once per start.
    bool DownloadfileFromInternet(const TDownloadAuftrag &auftrag);
    // Any thread. The running download ends soon with Abgebrochen set.
    void Abbrechen();
    // Owner thread: between a start and its Fertig.
    bool Laeuft() const { return FLaeuft; }

signals:
    // Owner thread, after each piece: bytes written so far of `laenge`. Not
    // sent when the server gives no length.
    void Fortschritt(qint64 bytes, qint64 laenge);
    // Owner thread, once per download.
    void Fertig(const corvane::TDownloadErgebnis &ergebnis);

private:
    std::thread FThread;              // joined before the next start and in the destructor
    std::atomic<bool> FAbbrechen{false};
    bool FLaeuft = false;             // owner thread only
};

} // namespace corvane

Q_DECLARE_METATYPE(corvane::TDownloadErgebnis)
