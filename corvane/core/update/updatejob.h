#pragma once

#include "util/zeit.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

// The update description "UpdateJob.txt" and the small rules around the
// update check. Pure functions, callable from any thread.
namespace corvane {

struct TUpdateJob {
    int Version = 0;  // major, minor, release run together (110 = 1.10); 0 = none
    QString Name;     // the installer's file name beside the description
    QString Sha256;   // expected digest of the installer, lower-case hex as given; empty = none
};

// Reads the lines holding "Version=", "Name=" or "SHA256=" wherever the key
// stands in the line; a later line overrides an earlier one. Each value is the
// text after the key, at most 255 characters; a version that is not a number
// is 0. Every other line is ignored.
TUpdateJob LiesUpdateJob(const QByteArray &inhalt);

// A name that can only mean a file in the server's update folder and in the
// folder the user picks: not empty, no path separator, no "..", no control
// character and no drive colon.
bool IstGueltigerInstallername(const QString &name);

// 110 -> "1.10": the version divided by 100 with two decimals and "." whatever
// the locale.
QString VersionFuerFrage(int version);

// The automatic check at start is due when it is allowed and the last check
// lies more than a day back.
bool UpdatesucheFaellig(bool erlaubt, TDateTime letzteSuche, TDateTime jetzt);

// `server` (an http or https base URL) followed by "/softwareupdates/Corvane/"
// and `datei`, percent-encoded. Empty when the server is not such a URL.
QUrl UpdateUrl(const QString &server, const QString &datei);

inline constexpr char UpdateJobDatei[] = "UpdateJob.txt";

} // namespace corvane
