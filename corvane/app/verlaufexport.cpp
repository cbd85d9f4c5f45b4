/*
 * Runs the `history export` subcommand, which needs no display. Lies parses the arguments into a
 * TArgumente, or gives an error text. VerlaufBefehl turns the dates into a time range, picks
 * stdout or a QSaveFile as the target, and hands both to SchreibeVerlaufCsv. The order of checks
 * sets the exit code: 2 for usage errors, found before anything is opened, and 1 for a missing
 * history or a failed write.
 */
#include "verlaufexport.h"

#include "history/verlaufsexport.h"
#include "history/verlaufsschreiber.h"
#include "settings/einstellungsdatei.h"

#include <QCoreApplication>
#include <QFile>
#include <QSaveFile>
#include <QTextStream>

#include <optional>

namespace corvane {

namespace {

// Printed after every usage error on stderr, and on stdout for --help.
constexpr char Aufruf[] =
    "usage: corvane history export --serial S [--from DATE] [--to DATE] [--output FILE]\n"
    "  DATE: YYYY-MM-DD (--to includes that day) or YYYY-MM-DDTHH:MM[:SS][Z|+HH:MM], local time unless an\n"
    "        offset is given; without --from the history starts at its beginning, without --to it runs to now\n"
    "  FILE: the CSV file to write; without --output the CSV goes to standard output\n";

// The raw option texts. The dates stay strings here and are parsed only in VerlaufBefehl, where
// the time zone is known.
struct TArgumente {
    QString Seriennummer;
    QString Von, Bis, Ausgabe;
    bool Hilfe = false;
};

// Null with a message in `fehler` for a malformed command line.
std::optional<TArgumente> Lies(const QStringList &argumente, QString &fehler)
{
    TArgumente a;
    // Index 0 is the program and index 1 is "history", so the command itself is at index 2. Help
    // is accepted in the command's place as well as after it.
    if (argumente.size() < 3 || argumente[2] != QLatin1String("export")) {
        if (argumente.size() >= 3 && (argumente[2] == QLatin1String("--help") || argumente[2] == QLatin1String("-h"))) {
            a.Hilfe = true;
            return a;
        }
        fehler = argumente.size() < 3 ? QStringLiteral("missing command")
                                      : QStringLiteral("unknown command \"%1\"").arg(argumente[2]);
        return std::nullopt;
    }
    // The table maps each option name to a pointer-to-member, so one loop fills every field.
    const struct {
        const char *Name;
        QString TArgumente::*Feld;
    } optionen[] = {{"--serial", &TArgumente::Seriennummer},
                    {"--from", &TArgumente::Von},
                    {"--to", &TArgumente::Bis},
                    {"--output", &TArgumente::Ausgabe}};
    // A help switch anywhere returns at once, even if arguments after it are malformed.
    for (qsizetype i = 3; i < argumente.size(); ++i) {
        const QString &arg = argumente[i];
        if (arg == QLatin1String("--help") || arg == QLatin1String("-h")) {
            a.Hilfe = true;
            return a;
        }
        bool bekannt = false;
        // Both "--to X" and "--to=X" are accepted. The first form consumes the next argument
        // through ++i. If an option repeats, the last value wins.
        for (const auto &o : optionen) {
            const QLatin1String name(o.Name);
            QString wert;
            if (arg == name) {
                // A trailing "--serial" with nothing after it is an error, rather than a value
                // read past the end.
                if (i + 1 >= argumente.size()) {
                    fehler = QStringLiteral("%1 needs a value").arg(name);
                    return std::nullopt;
                }
                wert = argumente[++i];
            } else if (arg.startsWith(name + QLatin1Char('='))) {
                wert = arg.mid(name.size() + 1);
            } else {
                continue;
            }
            a.*o.Feld = wert;
            bekannt = true;
            break;
        }
        if (!bekannt) {
            fehler = QStringLiteral("unknown argument \"%1\"").arg(arg);
            return std::nullopt;
        }
    }
    // --serial is checked only after the loop, so it may appear anywhere among the options.
    if (a.Seriennummer.isEmpty()) {
        fehler = QStringLiteral("--serial is required");
        return std::nullopt;
    }
    return a;
}

} // namespace

int VerlaufBefehl(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Halvern GmbH&Co.KG"));
    QCoreApplication::setApplicationName(QStringLiteral("Corvane"));
    QTextStream aus(stdout);
    QTextStream err(stderr);

    QString fehler;
    const auto argumente = Lies(QCoreApplication::arguments(), fehler);
    if (!argumente) {
        err << "corvane history: " << fehler << '\n' << Aufruf;
        return 2;
    }
    if (argumente->Hilfe) {
        aus << Aufruf;
        return 0;
    }

    TVerlaufsexport auftrag;
    // The history database is found from the standard settings file path, so this needs the names
    // set just above.
    auftrag.Datei = TVerlaufsschreiber::StandardDatei(TEinstellungsdatei::StandardSettingsdatei());
    auftrag.Seriennummer = argumente->Seriennummer;
    auftrag.Von = 0;
    // The default end is one millisecond past now, so records stamped at this very moment still
    // fall inside the range.
    auftrag.Bis = QDateTime::currentMSecsSinceEpoch() + 1;
    // Parses one option into `ziel` and prints its own error. An empty text keeps the default.
    // `ende` tells LeseZeitpunkt that a date-only --to means the end of that day.
    const auto zeitpunkt = [&](const QString &text, bool ende, const char *option, qint64 &ziel) {
        if (text.isEmpty())
            return true;
        const auto wert = LeseZeitpunkt(text, ende, auftrag.Zone);
        if (!wert) {
            err << "corvane history: malformed date \"" << text << "\" for " << option
                << " (use YYYY-MM-DD or YYYY-MM-DDTHH:MM[:SS])\n";
            return false;
        }
        ziel = *wert;
        return true;
    };
    // --to is parsed only if --from succeeded, so at most one date error is printed.
    if (!zeitpunkt(argumente->Von, false, "--from", auftrag.Von)
        || !zeitpunkt(argumente->Bis, true, "--to", auftrag.Bis))
        return 2;
    // An empty or reversed range is refused before any file is created.
    if (auftrag.Von >= auftrag.Bis) {
        err << "corvane history: --from must lie before --to\n";
        return 2;
    }

    std::unique_ptr<QIODevice> ziel;
    if (argumente->Ausgabe.isEmpty()) {
        auto standard = std::make_unique<QFile>();
        // stdout is wrapped in a QFile, so the CSV writer always gets a QIODevice.
        standard->open(stdout, QIODevice::WriteOnly);
        ziel = std::move(standard);
    } else {
        // The QSaveFile writes to a temporary file. The target is replaced only on commit, so an
        // early return leaves an existing file unchanged.
        auto datei = std::make_unique<QSaveFile>(argumente->Ausgabe);
        if (!datei->open(QIODevice::WriteOnly)) {
            err << "corvane history: cannot write " << argumente->Ausgabe << ": " << datei->errorString() << '\n';
            return 1;
        }
        ziel = std::move(datei);
    }

    switch (SchreibeVerlaufCsv(auftrag, *ziel, &fehler)) {
    case TExportergebnis::Ok:
        break;
    case TExportergebnis::KeinVerlauf:
        // The writer's detail text is added in parentheses only when it gave one.
        err << "corvane history: no history database at " << auftrag.Datei
            << (fehler.isEmpty() ? QString() : QStringLiteral(" (") + fehler + QLatin1Char(')')) << '\n';
        return 1;
    case TExportergebnis::KeinLadegeraet:
        err << "corvane history: no history for serial \"" << auftrag.Seriennummer << "\"\n";
        return 1;
    case TExportergebnis::Schreibfehler:
        err << "corvane history: writing the CSV failed: " << fehler << '\n';
        return 1;
    }
    // Only the file target needs a commit. For stdout the cast gives null and the check is
    // skipped.
    if (auto *datei = qobject_cast<QSaveFile *>(ziel.get()); datei && !datei->commit()) {
        err << "corvane history: cannot write " << argumente->Ausgabe << ": " << datei->errorString() << '\n';
        return 1;
    }
    return 0;
}

} // namespace corvane
