/*
 * Caches decoded pictures by path and decodes a file again only when its modification time or size
 * on disk changes. A missing file drops its entry and yields a null pixmap. A failed decode is
 * still cached as a null pixmap and is logged and passed to OnFehler just once per path.
 * GrauesBild only builds a sibling path in a "grey" subfolder.
 */
#include "display/bildspeicher.h"

#include "util/uebersetzung.h"

#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QLoggingCategory>

namespace corvane {

Q_LOGGING_CATEGORY(lcBilder, "corvane.display.bilder")

QPixmap TBildspeicher::Bild(const QString &pfad)
{
    if (pfad.isEmpty())
        return {};
    const QFileInfo datei(pfad);
    if (!datei.isFile()) {
        FBilder.remove(pfad);
        return {};
    }
    auto eintrag = FBilder.find(pfad);
    if (eintrag != FBilder.end() && eintrag->Geaendert == datei.lastModified() && eintrag->Groesse == datei.size())
        return eintrag->Bild;

    QImageReader leser(pfad);
    const QImage bild = leser.read();
    ++FDekodiert;
    TEintrag neu{QPixmap::fromImage(bild), datei.lastModified(), datei.size()};
    // FGemeldet only ever grows, so a path that becomes readable and later fails again is not
    // reported a second time.
    if (bild.isNull() && !FGemeldet.contains(pfad)) {
        FGemeldet.insert(pfad);
        qCWarning(lcBilder) << "picture" << pfad << "cannot be read:" << leser.errorString();
        if (OnFehler)
            OnFehler(Uebersetze("Das Bild kann nicht gelesen werden:") + QLatin1Char(' ') + QDir::toNativeSeparators(pfad));
    }
    FBilder.insert(pfad, neu);
    return neu.Bild;
}

QString GrauesBild(const QString &pfad)
{
    if (pfad.isEmpty())
        return {};
    const QFileInfo datei(pfad);
    // For example, "/p/a.gif" becomes "/p/grey/a.gif"; the file's existence is not checked.
    return datei.path() + QStringLiteral("/grey/") + datei.fileName();
}

} // namespace corvane
