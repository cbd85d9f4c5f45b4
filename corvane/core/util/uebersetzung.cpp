#include "util/uebersetzung.h"

#include "util/utils.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QLocale>
#include <QLoggingCategory>
#include <QPointer>
#include <QTranslator>

#include <mutex>

Q_LOGGING_CATEGORY(lcSprache, "corvane.util.language")

namespace corvane {

namespace {

constexpr char DomaeneStandard[] = "default";
constexpr char DomaeneSprachen[] = "languages";

// A gettext catalogue converted to .qm carries no context of its own; this
// one answers for its text domain only, so that the two domains never mix.
class TDomaenenKatalog final : public QTranslator {
public:
    TDomaenenKatalog(const char *domaene, QObject *eltern)
        : QTranslator(eltern)
        , FDomaene(domaene)
    {
    }

    QString translate(const char *context, const char *sourceText, const char *disambiguation,
                      int n) const override
    {
        if (!context || FDomaene != context)
            return {};
        return QTranslator::translate("", sourceText, disambiguation, n);
    }

private:
    QByteArray FDomaene;
};

// The translators live as children of the application object, so they go
// with it; the pointers clear themselves then.
struct TSprachzustand {
    std::mutex Lock; // guards Aktuell and Ordner
    QString Aktuell;
    QString Ordner;
    QList<QPointer<QTranslator>> Installiert; // main thread only
};

TSprachzustand &Zustand()
{
    static TSprachzustand zustand;
    return zustand;
}

// Loads `datei` into a new translator; null when it is missing or unreadable.
QTranslator *Lade(QTranslator *uebersetzer, const QString &datei)
{
    if (QFileInfo::exists(datei) && uebersetzer->load(datei))
        return uebersetzer;
    if (QFileInfo::exists(datei))
        qCWarning(lcSprache) << "catalogue not readable:" << datei;
    delete uebersetzer;
    return nullptr;
}

} // namespace

QString Uebersetze(const char *deutsch) { return QCoreApplication::translate(DomaeneStandard, deutsch); }

QString UebersetzeSprachname(const QString &englisch)
{
    const QByteArray schluessel = englisch.toUtf8();
    return QCoreApplication::translate(DomaeneSprachen, schluessel.constData());
}

QString KatalogOrdner()
{
    TSprachzustand &z = Zustand();
    std::lock_guard lock(z.Lock);
    return z.Ordner.isEmpty() ? ProgrammOrdner() + QStringLiteral("translations") : z.Ordner;
}

void SetzeKatalogOrdner(const QString &ordner)
{
    TSprachzustand &z = Zustand();
    std::lock_guard lock(z.Lock);
    z.Ordner = ordner;
}

QStringList InstallierteSprachen(const QString &ordner)
{
    const QDir wurzel(ordner);
    QStringList codes;
    for (const QString &code : wurzel.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
        if (QFileInfo::exists(wurzel.filePath(code + QStringLiteral("/default.qm"))))
            codes << code;
    }
    return codes;
}

QString KatalogCode(const QString &code, const QStringList &installierte)
{
    if (code.isEmpty())
        return {};
    if (installierte.contains(code))
        return code;
    const QString sprache = code.left(2);
    if (code.size() > 2 && installierte.contains(sprache))
        return sprache;
    return {};
}

void Spracheeinstellen(const QString &code)
{
    TSprachzustand &z = Zustand();
    {
        std::lock_guard lock(z.Lock);
        z.Aktuell = code;
    }
    QCoreApplication *app = QCoreApplication::instance();
    if (!app)
        return;

    // Removing a translator sends LanguageChange, so every window ends up
    // retranslated even when the new language loads nothing (German).
    for (const QPointer<QTranslator> &alt : std::as_const(z.Installiert)) {
        if (alt) {
            QCoreApplication::removeTranslator(alt);
            delete alt.data();
        }
    }
    z.Installiert.clear();

    const QString ordner = KatalogOrdner();
    const QString katalog = KatalogCode(code, InstallierteSprachen(ordner));
    QList<QTranslator *> neu;
    if (!katalog.isEmpty()) {
        const QDir sprache(QDir(ordner).filePath(katalog));
        neu << Lade(new TDomaenenKatalog(DomaeneStandard, app), sprache.filePath(QStringLiteral("default.qm")));
        neu << Lade(new TDomaenenKatalog(DomaeneSprachen, app), sprache.filePath(QStringLiteral("languages.qm")));
    }
    // Qt's own texts (standard dialogs, edit menus), where the system has them.
    if (!code.isEmpty()) {
        auto *qt = new QTranslator(app);
        if (qt->load(QLocale(code), QStringLiteral("qtbase"), QStringLiteral("_"),
                     QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
            neu << qt;
        else
            delete qt;
    }
    for (QTranslator *uebersetzer : std::as_const(neu)) {
        if (uebersetzer) {
            QCoreApplication::installTranslator(uebersetzer);
            z.Installiert << uebersetzer;
        }
    }
    qCDebug(lcSprache) << "language" << code << "catalogue" << (katalog.isEmpty() ? QStringLiteral("none") : katalog);
}

QString AktuelleSprache()
{
    TSprachzustand &z = Zustand();
    std::lock_guard lock(z.Lock);
    return z.Aktuell;
}

} // namespace corvane
