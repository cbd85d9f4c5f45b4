/*
 * Runs the check once for each subdirectory of corvane/translations and each of the domains
 * "default" and "languages". For each run, Vorlage has scripts/catalogue produce a fresh template
 * on standard output. LiesPo parses both the template and the checked-in .po file into entries.
 * The catalogue's entries are then sorted into unused, fuzzy and present, and any template text
 * that is neither present nor fuzzy is reported as missing. poLeser pins down the parsing those
 * checks depend on.
 */
#include <QtTest>

#include <QDir>
#include <QProcess>

// The catalogues against the texts the source tree marks today (extracted
// afresh with xgettext through scripts/catalogue): every marked text has a
// finished translation in every catalogue that needs one, and no catalogue
// keeps a text the program no longer uses. When this fails after a merge, run
// scripts/catalogue and translate what it lists.

namespace {

// Text and Uebersetzung hold msgid and msgstr with escapes resolved and continuation lines joined.
// Unscharf comes from a "#," line naming fuzzy before the msgid, and Veraltet is set when the
// msgid line began with "#~ ".
struct TEintrag {
    QString Text;
    QString Uebersetzung;
    bool Unscharf = false;
    bool Veraltet = false;
};

// Empty when the variable is unset; initTestCase then fails the whole test.
QString SourceOrdner() { return qEnvironmentVariable("CORVANE_SOURCE_DIR"); }

// The source language of a text domain: its catalogue needs no translations.
QString Quellsprache(const QString &domaene)
{
    // For example, code "de" with domain "default" needs no translations, while "de" with
    // "languages" does.
    return domaene == QLatin1String("default") ? QStringLiteral("de") : QStringLiteral("en");
}

// Takes the characters between the first and the last double quote. A backslash before n or t
// becomes a newline or tab; before anything else it yields that character, so \" gives ". A line
// with fewer than two quotes yields an empty string.
QString Entschluesseln(const QString &zeile)
{
    const qsizetype anfang = zeile.indexOf(QLatin1Char('"'));
    const qsizetype ende = zeile.lastIndexOf(QLatin1Char('"'));
    QString text;
    for (qsizetype i = anfang + 1; i < ende; ++i) {
        QChar c = zeile.at(i);
        if (c == QLatin1Char('\\') && i + 1 < ende) {
            const QChar n = zeile.at(++i);
            c = n == QLatin1Char('n') ? QChar(u'\n') : n == QLatin1Char('t') ? QChar(u'\t') : n;
        }
        text += c;
    }
    return text;
}

// The entries of a PO file (header left out). Enough of the format for what
// xgettext and msgmerge write: flags, obsolete entries, continued strings.
QList<TEintrag> LiesPo(const QByteArray &inhalt)
{
    QList<TEintrag> eintraege;
    TEintrag aktuell;
    // Points at the field that following quoted lines extend; it stays null until the first msgid,
    // so earlier quoted lines are ignored.
    QString *feld = nullptr;
    // Carries a flag line over to the next msgid and is cleared once used.
    bool unscharf = false;
    // Stores the entry only if a msgid was seen and its text is not empty. That drops the header
    // (msgid "" whose continuation goes to msgstr), but keeps a msgid "" continued by "lang " and
    // "zwei" as "lang zwei".
    const auto abschliessen = [&] {
        if (feld && !aktuell.Text.isEmpty())
            eintraege << aktuell;
        aktuell = {};
        feld = nullptr;
    };
    for (QString zeile : QString::fromUtf8(inhalt).split(QLatin1Char('\n'))) {
        // The obsolete prefix is stripped so the same parsing applies to obsolete entries; the
        // flag is stored only when the line is a msgid.
        const bool veraltet = zeile.startsWith(QLatin1String("#~ "));
        if (veraltet)
            zeile = zeile.mid(3);
        if (zeile.startsWith(QLatin1String("#,"))) {
            unscharf = zeile.contains(QLatin1String("fuzzy"));
        } else if (zeile.startsWith(QLatin1String("msgid "))) {
            abschliessen();
            aktuell.Unscharf = unscharf;
            aktuell.Veraltet = veraltet;
            unscharf = false;
            feld = &aktuell.Text;
            *feld = Entschluesseln(zeile);
        } else if (zeile.startsWith(QLatin1String("msgstr "))) {
            feld = &aktuell.Uebersetzung;
            *feld = Entschluesseln(zeile);
        } else if (zeile.startsWith(QLatin1Char('"')) && feld) {
            *feld += Entschluesseln(zeile);
        }
    }
    // The last entry has no following msgid to close it.
    abschliessen();
    return eintraege;
}

QByteArray Vorlage(const QString &domaene)
{
    QProcess skript;
    skript.start(QStringLiteral("bash"), {QDir(SourceOrdner()).filePath(QStringLiteral("scripts/catalogue")),
                                          QStringLiteral("--template"), domaene, QStringLiteral("-")});
    // Any timeout, crash or nonzero exit gives an empty result, which the caller reports as a
    // failed template.
    if (!skript.waitForFinished(120000) || skript.exitStatus() != QProcess::NormalExit || skript.exitCode() != 0)
        return {};
    return skript.readAllStandardOutput();
}

// Each text goes on its own line, indented by two spaces, after the message.
QString Liste(const QStringList &texte) { return QStringLiteral("\n  ") + texte.join(QStringLiteral("\n  ")); }

} // namespace

class TestKataloge : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY2(!SourceOrdner().isEmpty(), "CORVANE_SOURCE_DIR is not set"); }

    void vollstaendig_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("domaene");
        const QDir kataloge(QDir(SourceOrdner()).filePath(QStringLiteral("corvane/translations")));
        // Sorted directory names; the de and en catalogues must both be present.
        const QStringList sprachen = kataloge.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
        QVERIFY(sprachen.contains(QStringLiteral("de")) && sprachen.contains(QStringLiteral("en")));
        for (const QString &code : sprachen)
            for (const QString &domaene : {QStringLiteral("default"), QStringLiteral("languages")})
                QTest::addRow("%s/%s", qPrintable(code), qPrintable(domaene)) << code << domaene;
    }
    void vollstaendig()
    {
        QFETCH(QString, code);
        QFETCH(QString, domaene);
        const QByteArray vorlage = Vorlage(domaene);
        QVERIFY2(!vorlage.isEmpty(), "scripts/catalogue --template failed");
        QStringList texte;
        for (const TEintrag &e : LiesPo(vorlage))
            texte << e.Text;
        QVERIFY(!texte.isEmpty());

        QFile datei(QDir(SourceOrdner()).filePath(QStringLiteral("corvane/translations/%1/%2.po").arg(code, domaene)));
        QVERIFY2(datei.open(QIODevice::ReadOnly), qPrintable(datei.fileName()));
        const QList<TEintrag> katalog = LiesPo(datei.readAll());

        // True when this catalogue must translate, i.e. its language is not the domain's source
        // language.
        const bool uebersetzen = code != Quellsprache(domaene);
        QStringList unbenutzt, unscharf, fehlend;
        QSet<QString> vorhanden;
        // Obsolete entries and texts missing from the template count as unused, whatever their
        // translation. An entry needing a translation but having an empty msgstr lands in no list
        // here and reappears as missing below.
        for (const TEintrag &e : katalog) {
            if (e.Veraltet || !texte.contains(e.Text))
                unbenutzt << e.Text;
            else if (e.Unscharf)
                unscharf << e.Text;
            else if (!uebersetzen || !e.Uebersetzung.isEmpty())
                vorhanden << e.Text;
        }
        // Fuzzy texts are left out here because they are already reported on their own.
        for (const QString &text : std::as_const(texte))
            if (!vorhanden.contains(text) && !unscharf.contains(text))
                fehlend << text;

        QVERIFY2(unbenutzt.isEmpty(), qPrintable(QStringLiteral("texts the program no longer uses:") + Liste(unbenutzt)));
        QVERIFY2(unscharf.isEmpty(), qPrintable(QStringLiteral("fuzzy entries to check:") + Liste(unscharf)));
        const QString fehlt = uebersetzen ? QStringLiteral("texts without translation:")
                                          : QStringLiteral("texts missing from the catalogue:");
        QVERIFY2(fehlend.isEmpty(), qPrintable(fehlt + Liste(fehlend)));
    }

    // The reader above must see what the checks rely on.
    void poLeser()
    {
        // Covers the header, a fuzzy c-format entry with escaped quotes, a msgid split over
        // continuation lines and an obsolete entry, so exactly three entries remain once the
        // header is dropped.
        const QList<TEintrag> e = LiesPo(QByteArrayLiteral(
            "msgid \"\"\nmsgstr \"\"\n\"Language: en\\n\"\n\n"
            "#, fuzzy, c-format\nmsgid \"Der \\\"%s\\\"\"\nmsgstr \"The \\\"%s\\\"\"\n\n"
            "msgid \"\"\n\"lang \"\n\"zwei\"\nmsgstr \"\"\n\n"
            "#~ msgid \"alt\"\n#~ msgstr \"old\"\n"));
        QCOMPARE(e.size(), 3);
        QCOMPARE(e[0].Text, QStringLiteral("Der \"%s\""));
        QCOMPARE(e[0].Uebersetzung, QStringLiteral("The \"%s\""));
        QVERIFY(e[0].Unscharf && !e[0].Veraltet);
        QCOMPARE(e[1].Text, QStringLiteral("lang zwei"));
        QVERIFY(e[1].Uebersetzung.isEmpty() && !e[1].Unscharf);
        QCOMPARE(e[2].Text, QStringLiteral("alt"));
        QVERIFY(e[2].Veraltet);
    }
};

QTEST_GUILESS_MAIN(TestKataloge)
#include "tst_kataloge.moc"
