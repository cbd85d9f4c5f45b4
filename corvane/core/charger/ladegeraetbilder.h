#pragma once

#include "charger/datentypen.h"

#include <QString>

// Where the charger pictures lie and how their sizes are named. Every picture
// is a file base + "_small.gif", "_medium.gif" or "_large.gif" in the folder
// of its charger type below "Pictures" in the program folder (a faded copy of
// each in its subfolder "grey"). Pure functions.
namespace corvane {

inline constexpr const char *BildKlein = "_small.gif";
inline constexpr const char *BildMittel = "_medium.gif";
inline constexpr const char *BildGross = "_large.gif";

// The type's subfolder below "Pictures"; empty for TUnknown (the pictures
// lie in "Pictures" itself).
QString BildUnterordner(TUSBKind art, TVolmarCompactart compactart);
// `programmordner` + "Pictures" + the subfolder, each with a trailing "/".
QString BildOrdner(const QString &programmordner, TUSBKind art, TVolmarCompactart compactart);

// The size the file name of `pfad` ends with (BildKlein, BildMittel or
// BildGross); empty when it ends with none of them.
QString BildgroesseAusPfad(const QString &pfad);
// `pfad` in the size `groesse`: its file name cut at the file name's first
// underscore (a name without one stays whole) and `groesse` appended. Only the
// file name is cut, so a folder with an underscore in its name stays intact.
// An empty path gives `groesse` alone, a path that names no file.
QString BildInGroesse(const QString &pfad, const QString &groesse);

} // namespace corvane
