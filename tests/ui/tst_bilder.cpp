#include "fixtures/tempumgebung.h"

#include <QDir>
#include <QImage>
#include <QImageReader>
#include <QtTest>

using namespace corvane::test;

// The pictures as the program finds them: Pictures/ beside the binary, one
// folder per charger type, every picture in three sizes with a faded grey copy
// under grey/; and the window icons compiled into the widget library.
namespace {

struct Groesse {
    const char *suffix;
    int hoehe;
};
// The tile stretches a picture into 107 x 155 by default; the designer shows
// it at its natural size, so the three sizes differ in scale only.
constexpr Groesse Groessen[] = {{"_small.gif", 100}, {"_medium.gif", 155}, {"_large.gif", 232}};

QDir Bilderordner()
{
    return QDir(QDir(BinOrdner()).filePath(QStringLiteral("Pictures")));
}

// The folders a charger type is mapped to; "" is Pictures itself (unknown type).
const QStringList Typordner = {QString(),
                               QStringLiteral("Funk Modul"),
                               QStringLiteral("Kelvor Expert"),
                               QStringLiteral("Volmar HF"),
                               QStringLiteral("Volmar"),
                               QStringLiteral("Volmar Compact")};

QDir Ordner(const QString &typ)
{
    QDir ordner = Bilderordner();
    if (!typ.isEmpty())
        ordner.cd(typ);
    return ordner;
}

// Picture base names of a folder, as the properties dialog lists them.
QStringList Basisnamen(const QDir &ordner)
{
    QStringList namen;
    const auto kleine = ordner.entryList({QStringLiteral("*_small.gif")}, QDir::Files);
    for (const QString &datei : kleine)
        namen << datei.left(datei.size() - int(qstrlen("_small.gif")));
    return namen;
}

QImage LiesGif(const QString &pfad)
{
    QImageReader leser(pfad);
    if (leser.format() != "gif")
        return {};
    return leser.read();
}

bool Durchsichtig(QRgb p)
{
    return qAlpha(p) == 0;
}

} // namespace

class TestBilder : public QObject {
    Q_OBJECT
private slots:
    void jederTypordnerHatVollstaendigeBilder_data()
    {
        QTest::addColumn<QString>("typ");
        for (const QString &typ : Typordner)
            QTest::newRow(typ.isEmpty() ? "Pictures" : qPrintable(typ)) << typ;
    }

    void jederTypordnerHatVollstaendigeBilder()
    {
        QFETCH(QString, typ);
        const QDir ordner = Ordner(typ);
        QVERIFY2(ordner.exists(), qPrintable(ordner.path()));
        const QStringList namen = Basisnamen(ordner);
        QVERIFY2(!namen.isEmpty(), "no *_small.gif to choose from");

        QStringList erwartet;
        for (const QString &name : namen) {
            // The size is changed by cutting the path at its first underscore.
            QVERIFY2(!name.contains(QLatin1Char('_')), qPrintable(name));
            for (const Groesse &g : Groessen)
                erwartet << name + QLatin1String(g.suffix);
        }
        erwartet.sort();

        // Nothing beside the triples (a lone _medium.gif would never be offered),
        // and the grey folder holds the same file names.
        QStringList farbig = ordner.entryList({QStringLiteral("*.gif")}, QDir::Files, QDir::Name);
        QCOMPARE(farbig, erwartet);
        QDir grau(ordner.filePath(QStringLiteral("grey")));
        QCOMPARE(grau.entryList({QStringLiteral("*.gif")}, QDir::Files, QDir::Name), erwartet);
    }

    void bilderSindTransparenteGifsIhrerGroesse_data()
    {
        QTest::addColumn<QString>("typ");
        QTest::addColumn<QString>("name");
        for (const QString &typ : Typordner)
            for (const QString &name : Basisnamen(Ordner(typ)))
                QTest::newRow(qPrintable(typ.isEmpty() ? name : typ + QLatin1Char('/') + name)) << typ << name;
    }

    void bilderSindTransparenteGifsIhrerGroesse()
    {
        QFETCH(QString, typ);
        QFETCH(QString, name);
        const QDir ordner = Ordner(typ);

        double seitenverhaeltnis = 0;
        for (const Groesse &g : Groessen) {
            const QString datei = name + QLatin1String(g.suffix);
            const QImage farbig = LiesGif(ordner.filePath(datei));
            const QImage grau = LiesGif(ordner.filePath(QStringLiteral("grey/") + datei));
            QVERIFY2(!farbig.isNull() && !grau.isNull(), qPrintable(datei + " is no readable GIF"));

            QCOMPARE(farbig.height(), g.hoehe);
            QCOMPARE(grau.size(), farbig.size());
            // One aspect ratio for all three sizes, give or take the rounding of a pixel.
            const double verhaeltnis = double(farbig.width()) / farbig.height();
            if (seitenverhaeltnis == 0)
                seitenverhaeltnis = verhaeltnis;
            QVERIFY2(qAbs(verhaeltnis - seitenverhaeltnis) * g.hoehe <= 1.5, qPrintable(datei));

            QVERIFY(farbig.hasAlphaChannel());
            const QImage f = farbig.convertToFormat(QImage::Format_ARGB32);
            const QImage h = grau.convertToFormat(QImage::Format_ARGB32);

            int deckend = 0, bunt = 0, dunkelFarbig = 255, dunkelGrau = 255;
            for (int y = 0; y < f.height(); ++y) {
                for (int x = 0; x < f.width(); ++x) {
                    const QRgb p = f.pixel(x, y), q = h.pixel(x, y);
                    // The grey copy is the same drawing: the same outline.
                    QCOMPARE(Durchsichtig(q), Durchsichtig(p));
                    if (Durchsichtig(p))
                        continue;
                    ++deckend;
                    QVERIFY2(qRed(q) == qGreen(q) && qGreen(q) == qBlue(q),
                             qPrintable(QStringLiteral("grey/%1 has colour at %2,%3").arg(datei).arg(x).arg(y)));
                    if (qMax(qRed(p), qMax(qGreen(p), qBlue(p))) - qMin(qRed(p), qMin(qGreen(p), qBlue(p))) > 80)
                        ++bunt;
                    dunkelFarbig = qMin(dunkelFarbig, qGray(p));
                    dunkelGrau = qMin(dunkelGrau, qRed(q));
                }
            }
            // A drawing on a transparent ground: the corners show the tile through,
            // and the charger fills a good part of the frame.
            QVERIFY(Durchsichtig(f.pixel(0, 0)));
            QVERIFY(Durchsichtig(f.pixel(f.width() - 1, 0)));
            const int flaeche = f.width() * f.height();
            QVERIFY2(deckend > flaeche / 5 && deckend < flaeche * 9 / 10, qPrintable(datei));
            // Coloured lamps in the coloured picture; the grey one faded, without black.
            QVERIFY2(bunt > 0, qPrintable(datei));
            QVERIFY2(dunkelGrau > dunkelFarbig + 40, qPrintable(datei));
        }
    }

    void icons_data()
    {
        QTest::addColumn<QString>("pfad");
        QTest::addColumn<QSize>("groesse");
        QTest::addColumn<bool>("durchsichtig");
        QTest::newRow("angemeldet") << QStringLiteral(":/bilder/angemeldet.png") << QSize(16, 16) << true;
        QTest::newRow("abgemeldet") << QStringLiteral(":/bilder/abgemeldet.png") << QSize(16, 16) << true;
        QTest::newRow("passwort") << QStringLiteral(":/bilder/passwort.png") << QSize(48, 48) << true;
        QTest::newRow("corvane") << QStringLiteral(":/bilder/corvane.png") << QSize(64, 64) << true;
        QTest::newRow("corvane16") << QStringLiteral(":/bilder/corvane16.png") << QSize(16, 16) << true;
        QTest::newRow("banner") << QStringLiteral(":/bilder/banner.png") << QSize(400, 100) << false;
    }

    void icons()
    {
        QFETCH(QString, pfad);
        QFETCH(QSize, groesse);
        QFETCH(bool, durchsichtig);
        const QImage bild(pfad);
        QVERIFY2(!bild.isNull(), qPrintable(pfad));
        QCOMPARE(bild.size(), groesse);
        const QImage argb = bild.convertToFormat(QImage::Format_ARGB32);
        QCOMPARE(Durchsichtig(argb.pixel(0, 0)), durchsichtig);
        QVERIFY(!Durchsichtig(argb.pixel(groesse.width() / 2, groesse.height() / 2)));
    }
};

QTEST_MAIN(TestBilder)
#include "tst_bilder.moc"
