#pragma once

// Result codes of one run; the value at the end of the run is the exit code.
namespace nrc {

enum TErgebnis : int {
    TreiberNichtGeoeffnet = 0,   // driver not opened (also: run set-up failed)
    AlleVerbunden = 1,
    AlleGetrennt = 2,
    VerbindenFehlgeschlagen = 3, // failed connect attempts, nothing already connected
    TrennenFehlgeschlagen = 4,   // failed disconnect attempts, nothing already free
    ListeLeer = 5,
    KeineAntwort = 6,            // no search answer / no usable device list in time
    AnderswoBelegt = 7,
    BefehlszeileUngueltig = 8,
    NamenPassenNicht = 9,
    TeilweiseVerbunden = 10,
    TeilweiseGetrennt = 11,
    KeinModus = 12,
    ListeGeschrieben = 13,
};

} // namespace nrc
