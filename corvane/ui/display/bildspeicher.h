#pragma once

#include <QDateTime>
#include <QHash>
#include <QPixmap>
#include <QSet>
#include <QString>

#include <functional>

namespace corvane {

// The charger pictures of all tiles, decoded once per file: two hundred tiles
// showing the same GIF share one pixmap. A file that changed on disk is read
// again on the next request. Main thread.
class TBildspeicher {
public:
    // The picture at `pfad`; a null pixmap when the file is missing or cannot
    // be decoded. A file that exists but cannot be decoded is reported once
    // per path through OnFehler (a status line, not a box per update).
    QPixmap Bild(const QString &pfad);

    std::function<void(const QString &meldung)> OnFehler;

    // Files decoded so far (tests).
    int Dekodiert() const { return FDekodiert; }

private:
    struct TEintrag {
        QPixmap Bild;
        QDateTime Geaendert;
        qint64 Groesse = -1;
    };
    QHash<QString, TEintrag> FBilder;
    QSet<QString> FGemeldet;
    int FDekodiert = 0;
};

// The grey variant of a picture: the subfolder "grey" of its folder, same name.
QString GrauesBild(const QString &pfad);

} // namespace corvane
