/*
 * Encrypts and decrypts stored text with a pass phrase. The text is turned into UTF-16LE bytes,
 * and a 32-byte AES key is built from the pass phrase and a 16-byte salt with TWhirlpool0. Full
 * 16-byte blocks are chained CBC-style from a key-derived start block, and the remaining bytes use
 * 8-bit CFB on the same feedback register. The final register, encrypted once more, becomes the
 * check value. Salt, ciphertext and check are Base64-coded together, and decryption retraces the
 * same register so that it can recompute and compare that check value.
 */
#include "util/verschluesselung.h"

#include "util/whirlpool.h"

#include <QLoggingCategory>
#include <QRandomGenerator>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <array>
#include <cstring>
#include <memory>

Q_LOGGING_CATEGORY(lcVerschluesselung, "corvane.util.cipher")

namespace corvane {

namespace {

constexpr int Blocklaenge = 16;
constexpr int Salzlaenge = 16;
constexpr int Prueflaenge = 16;
constexpr int Schluessellaenge = 32;
constexpr quint32 Ableitungsindex = 1;

using TBlock = std::array<unsigned char, Blocklaenge>;

// Each UTF-16 unit becomes two bytes, low byte first; 'A' (0x0041) gives 41 00, and a surrogate
// pair passes through as two separate units.
QByteArray AlsUtf16LE(const QString &text)
{
    QByteArray bytes;
    bytes.reserve(text.size() * 2);
    for (const QChar c : text) {
        bytes.append(static_cast<char>(c.unicode() & 0xff));
        bytes.append(static_cast<char>(c.unicode() >> 8));
    }
    return bytes;
}

// Rebuilds each unit as low | high << 8; a trailing odd byte is dropped, because the loop needs
// both bytes of a pair.
QString AusUtf16LE(const QByteArray &bytes)
{
    QString text;
    text.reserve(bytes.size() / 2);
    for (qsizetype i = 0; i + 1 < bytes.size(); i += 2)
        text.append(QChar(static_cast<char16_t>(static_cast<unsigned char>(bytes[i])
                                                | (static_cast<unsigned char>(bytes[i + 1]) << 8))));
    return text;
}

// Big-endian: the value 16 is appended as 00 00 00 10.
void AnhaengenBE32(QByteArray &ziel, quint32 wert)
{
    ziel.append(static_cast<char>(wert >> 24));
    ziel.append(static_cast<char>(wert >> 16));
    ziel.append(static_cast<char>(wert >> 8));
    ziel.append(static_cast<char>(wert));
}

// AES-256 on single blocks; the chaining is ours because the tail mode and
// the check value are not a standard combination.
class TAesBlock {
public:
    // Both contexts are keyed with the first 32 bytes of `schluessel`, which must hold at least
    // that many. Padding is off because only whole single blocks are ever fed in. Any failed step
    // leaves FBereit false, so callers check Bereit() before using Ver or Ent.
    explicit TAesBlock(const QByteArray &schluessel)
        : FVor(EVP_CIPHER_CTX_new()), FZurueck(EVP_CIPHER_CTX_new())
    {
        const auto *k = reinterpret_cast<const unsigned char *>(schluessel.constData());
        FBereit = FVor && FZurueck && EVP_EncryptInit_ex(FVor.get(), EVP_aes_256_ecb(), nullptr, k, nullptr) == 1
                  && EVP_DecryptInit_ex(FZurueck.get(), EVP_aes_256_ecb(), nullptr, k, nullptr) == 1
                  && EVP_CIPHER_CTX_set_padding(FVor.get(), 0) == 1
                  && EVP_CIPHER_CTX_set_padding(FZurueck.get(), 0) == 1;
    }
    bool Bereit() const { return FBereit; }

    TBlock Ver(const TBlock &ein) const { return Schritt(FVor.get(), ein, true); }
    TBlock Ent(const TBlock &ein) const { return Schritt(FZurueck.get(), ein, false); }

private:
    struct TFreigabe {
        void operator()(EVP_CIPHER_CTX *ctx) const { EVP_CIPHER_CTX_free(ctx); }
    };

    // On a failed update or a short output the block comes back as zeros; nothing else signals the
    // failure.
    static TBlock Schritt(EVP_CIPHER_CTX *ctx, const TBlock &ein, bool vorwaerts)
    {
        TBlock aus{};
        int laenge = 0;
        const int ok = vorwaerts ? EVP_EncryptUpdate(ctx, aus.data(), &laenge, ein.data(), Blocklaenge)
                                 : EVP_DecryptUpdate(ctx, aus.data(), &laenge, ein.data(), Blocklaenge);
        if (ok != 1 || laenge != Blocklaenge)
            aus.fill(0);
        return aus;
    }

    // FVor encrypts and FZurueck decrypts; TFreigabe frees each context when the object goes away.
    std::unique_ptr<EVP_CIPHER_CTX, TFreigabe> FVor;
    std::unique_ptr<EVP_CIPHER_CTX, TFreigabe> FZurueck;
    bool FBereit = false;
};

// The start register depends only on the key: a block of sixteen 0xFF bytes, encrypted. A
// different salt gives a different key and so a different start register.
TBlock Anfangsvektor(const TAesBlock &aes)
{
    TBlock ff;
    ff.fill(0xFF);
    return aes.Ver(ff);
}

// 8-bit CFB step on the feedback register; returns the output byte.
unsigned char CfbSchritt(const TAesBlock &aes, TBlock &rueckfuehrung, unsigned char ein, bool verschluesseln)
{
    // The keystream byte is the first byte of the encrypted register. The register then shifts
    // left by one and takes the ciphertext byte: the output when encrypting, the input when
    // decrypting, so both sides keep identical registers.
    const TBlock schmier = aes.Ver(rueckfuehrung);
    const unsigned char aus = ein ^ schmier[0];
    std::memmove(rueckfuehrung.data(), rueckfuehrung.data() + 1, Blocklaenge - 1);
    rueckfuehrung[Blocklaenge - 1] = verschluesseln ? aus : ein;
    return aus;
}

// Sixteen bytes from OpenSSL; if that fails, Qt's system generator fills the buffer instead and a
// warning is logged.
QByteArray Salz()
{
    QByteArray salz(Salzlaenge, Qt::Uninitialized);
    if (RAND_bytes(reinterpret_cast<unsigned char *>(salz.data()), Salzlaenge) != 1) {
        qCWarning(lcVerschluesselung) << "RAND_bytes failed, using the system generator";
        QRandomGenerator::system()->generate(salz.begin(), salz.end());
    }
    return salz;
}

} // namespace

namespace verschluesselung {

// Each of the 32 key bytes is one Whirlpool-0 digest XOR-folded to a single byte. Its input is i,
// the key bytes built so far, the constant 1, the salt length and salt, then the UTF-16LE phrase
// length and phrase. For byte 0 with a 16-byte salt and the phrase "ab", the input is 00000000
// 00000001 00000010, then the salt, then 00000004 and 61 00 62 00.
QByteArray Schluessel(const QString &passphrase, const QByteArray &salz)
{
    const QByteArray phrase = AlsUtf16LE(passphrase);
    QByteArray schluessel;
    schluessel.reserve(Schluessellaenge);
    for (quint32 i = 0; i < Schluessellaenge; ++i) {
        QByteArray eingabe;
        AnhaengenBE32(eingabe, i);
        // Earlier key bytes feed each later one, so the bytes must be produced strictly in order.
        eingabe += schluessel;
        AnhaengenBE32(eingabe, Ableitungsindex);
        AnhaengenBE32(eingabe, static_cast<quint32>(salz.size()));
        eingabe += salz;
        AnhaengenBE32(eingabe, static_cast<quint32>(phrase.size()));
        eingabe += phrase;
        // All 64 digest bytes are XORed into one; for example, the bytes 0x0f and 0xf1 alone would
        // fold to 0xfe.
        unsigned char faltung = 0;
        for (const char b : TWhirlpool0::Hash(eingabe))
            faltung ^= static_cast<unsigned char>(b);
        schluessel.append(static_cast<char>(faltung));
    }
    return schluessel;
}

// The salt's length is not checked, but decryption always takes exactly the first 16 bytes as
// salt. Example: "Hallo" is 10 bytes, so there is no full block and 10 CFB bytes follow; the
// output is 16 + 10 + 16 = 42 bytes, which is 56 Base64 characters.
QString VerschluesselnMitSalz(const QString &text, const QString &passphrase, const QByteArray &salz)
{
    const TAesBlock aes(Schluessel(passphrase, salz));
    if (!aes.Bereit())
        return QString();
    const QByteArray klar = AlsUtf16LE(text);
    QByteArray ausgabe = salz;
    TBlock rueckfuehrung = Anfangsvektor(aes);
    qsizetype i = 0;
    // CBC: each plaintext block is XORed with the feedback (the start register first), then
    // encrypted, and that ciphertext becomes the next feedback.
    for (; i + Blocklaenge <= klar.size(); i += Blocklaenge) {
        TBlock block;
        for (int k = 0; k < Blocklaenge; ++k)
            block[k] = static_cast<unsigned char>(klar[i + k]) ^ rueckfuehrung[k];
        rueckfuehrung = aes.Ver(block);
        ausgabe.append(reinterpret_cast<const char *>(rueckfuehrung.data()), Blocklaenge);
    }
    // The last bytes, fewer than 16, go through CFB one at a time, so the ciphertext is exactly as
    // long as the plaintext and needs no padding.
    for (; i < klar.size(); ++i)
        ausgabe.append(static_cast<char>(CfbSchritt(aes, rueckfuehrung, static_cast<unsigned char>(klar[i]), true)));
    // The final register depends on every ciphertext byte, so encrypting it gives a check value
    // that decryption can recompute.
    const TBlock pruefwert = aes.Ver(rueckfuehrung);
    ausgabe.append(reinterpret_cast<const char *>(pruefwert.data()), Prueflaenge);
    // Base64 output is plain ASCII, so fromLatin1 keeps it unchanged.
    return QString::fromLatin1(ausgabe.toBase64());
}

} // namespace verschluesselung

// A new salt on each call gives a different key and start register, so the same text encrypts
// differently every time.
QString VerschluesselnMitPasswort(const QString &text, const QString &passphrase)
{
    return verschluesselung::VerschluesselnMitSalz(text, passphrase, Salz());
}

QString EntschluesselnMitPasswort(const QString &gespeichert, const QString &passphrase)
{
    // Anything shorter than salt plus check is rejected, and so is an empty stored text. An empty
    // plain text encrypts to exactly these 32 bytes.
    const auto dekodiert = QByteArray::fromBase64Encoding(gespeichert.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!dekodiert || dekodiert.decoded.size() < Salzlaenge + Prueflaenge || gespeichert.size() != gespeichert.toLatin1().size())
        return QString();
    const QByteArray &daten = dekodiert.decoded;
    const QByteArray salz = daten.left(Salzlaenge);
    // The ciphertext is whatever lies between the salt and the check value, and it may be empty.
    const QByteArray geheim = daten.mid(Salzlaenge, daten.size() - Salzlaenge - Prueflaenge);
    const QByteArray gespeicherterPruefwert = daten.right(Prueflaenge);

    const TAesBlock aes(verschluesselung::Schluessel(passphrase, salz));
    if (!aes.Bereit())
        return QString();
    TBlock rueckfuehrung = Anfangsvektor(aes);
    QByteArray klar;
    klar.reserve(geheim.size());
    qsizetype i = 0;
    // Decryption reverses CBC: each decrypted block is XORed with the previous ciphertext block,
    // which then becomes the feedback, just as on the encrypting side.
    for (; i + Blocklaenge <= geheim.size(); i += Blocklaenge) {
        TBlock block;
        std::memcpy(block.data(), geheim.constData() + i, Blocklaenge);
        const TBlock entschluesselt = aes.Ent(block);
        for (int k = 0; k < Blocklaenge; ++k)
            klar.append(static_cast<char>(entschluesselt[k] ^ rueckfuehrung[k]));
        rueckfuehrung = block;
    }
    // Passing false makes the register take the ciphertext byte, matching what encryption fed
    // back.
    for (; i < geheim.size(); ++i)
        klar.append(static_cast<char>(CfbSchritt(aes, rueckfuehrung, static_cast<unsigned char>(geheim[i]), false)));
    // A match requires the same key and undamaged ciphertext. CRYPTO_memcmp takes the same time
    // wherever the bytes differ. A wrong pass phrase and damaged data both end as the empty
    // string, which cannot be told apart from an encrypted empty text.
    const TBlock pruefwert = aes.Ver(rueckfuehrung);
    if (CRYPTO_memcmp(pruefwert.data(), gespeicherterPruefwert.constData(), Prueflaenge) != 0)
        return QString();
    // An odd number of bytes loses its last byte in AusUtf16LE.
    return AusUtf16LE(klar);
}

// Uses the built-in default pass phrase.
QString Verschluesseln(const QString &text)
{
    return VerschluesselnMitPasswort(text, QString::fromUtf16(VorgabePassphrase));
}

QString Entschluesseln(const QString &gespeichert)
{
    return EntschluesselnMitPasswort(gespeichert, QString::fromUtf16(VorgabePassphrase));
}

} // namespace corvane
