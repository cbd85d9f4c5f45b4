#pragma once

#include "util/zeit.h"

#include <QSettings>
#include <QString>

#include <memory>

namespace corvane {

// The metrics endpoint for the site's monitoring (group "Metriken" of the
// per-user store, not the settings file). Off by default; another address
// than loopback is the administrator's explicit choice.
struct TMetrikEinstellungen {
    // 9464: the port a program's own built-in exporter uses by convention.
    static constexpr quint16 StandardPort = 9464;

    bool Aktiv = false;
    QString Adresse = QStringLiteral("127.0.0.1");
    quint16 Port = StandardPort;

    friend bool operator==(const TMetrikEinstellungen &, const TMetrikEinstellungen &) = default;
};

// The per-user values kept outside the settings file, in the section
// "Allgemein" of the user's "Halvern GmbH&Co.KG/Corvane" store (the registry
// on Windows, an INI file in the config folder elsewhere). The default
// password and the cipher's pass phrase live here too, so that neither is
// fixed in the program; both default to their former built-in values.
// Each call opens the store afresh; call from the UI thread.
class TBenutzerwerte {
public:
    static QString Sprache();               // default: StandardSprache()
    static void SetzeSprache(const QString &code);
    static TDateTime LetzteUpdatesuche();   // default 0
    static void SetzeLetzteUpdatesuche(TDateTime zeit);
    static bool USBDurchNerimerlaubt();     // default false; never written by the program
    static QString StandardPasswort();      // default "Quorbel"
    static QString Passphrase();            // default: the cipher's former built-in phrase
    // The two command-line access codes that keep the administrator logged in.
    static QString Zugangscode1();          // default "PlumberHatRot"
    static QString Zugangscode2();          // default "Vorkästenoder"
    // A port outside 1-65535 or an empty address read back gives its default.
    static TMetrikEinstellungen Metriken();
    static void SetzeMetriken(const TMetrikEinstellungen &werte);
    // Base URL of the maker's update server ("UpdateServer"); never written by
    // the program, kept out of the settings file so that file stays as it was.
    static QString UpdateServer();          // default "http://update.halvern.example"

    // Where the store lives outside Windows.
    static QString Ablage();
    // The store itself, opened on `gruppe` (dialog geometry and the like).
    static std::unique_ptr<QSettings> Speicher(const QString &gruppe);
    // The service terminal's own store "Halvern GmbH&Co.KG/HID Term", opened on `gruppe`.
    static std::unique_ptr<QSettings> HidTermSpeicher(const QString &gruppe);
};

} // namespace corvane
