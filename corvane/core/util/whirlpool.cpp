/*
 * Computes Whirlpool-0 digests. Aktualisiere collects bytes into 64-byte blocks and keeps a
 * 128-bit bit count. VerarbeiteBlock runs a ten-round block cipher keyed by the chaining state and
 * feeds the result forward. Ergebnis pads the message, appends the length, writes the state out as
 * 64 big-endian bytes and resets the object. The S-box and matrix are folded into lookup tables at
 * compile time.
 */
#include "util/whirlpool.h"

#include <cstring>

namespace corvane {

namespace {

// S-box of the original submission; its first row gives the round constants
// 68 d0 eb 2b 48 9d 6a e4 ...
constexpr std::uint8_t SBox[256] = {
    0x68, 0xd0, 0xeb, 0x2b, 0x48, 0x9d, 0x6a, 0xe4, 0xe3, 0xa3, 0x56, 0x81, 0x7d, 0xf1, 0x85, 0x9e,
    0x2c, 0x8e, 0x78, 0xca, 0x17, 0xa9, 0x61, 0xd5, 0x5d, 0x0b, 0x8c, 0x3c, 0x77, 0x51, 0x22, 0x42,
    0x3f, 0x54, 0x41, 0x80, 0xcc, 0x86, 0xb3, 0x18, 0x2e, 0x57, 0x06, 0x62, 0xf4, 0x36, 0xd1, 0x6b,
    0x1b, 0x65, 0x75, 0x10, 0xda, 0x49, 0x26, 0xf9, 0xcb, 0x66, 0xe7, 0xba, 0xae, 0x50, 0x52, 0xab,
    0x05, 0xf0, 0x0d, 0x73, 0x3b, 0x04, 0x20, 0xfe, 0xdd, 0xf5, 0xb4, 0x5f, 0x0a, 0xb5, 0xc0, 0xa0,
    0x71, 0xa5, 0x2d, 0x60, 0x72, 0x93, 0x39, 0x08, 0x83, 0x21, 0x5c, 0x87, 0xb1, 0xe0, 0x00, 0xc3,
    0x12, 0x91, 0x8a, 0x02, 0x1c, 0xe6, 0x45, 0xc2, 0xc4, 0xfd, 0xbf, 0x44, 0xa1, 0x4c, 0x33, 0xc5,
    0x84, 0x23, 0x7c, 0xb0, 0x25, 0x15, 0x35, 0x69, 0xff, 0x94, 0x4d, 0x70, 0xa2, 0xaf, 0xcd, 0xd6,
    0x6c, 0xb7, 0xf8, 0x09, 0xf3, 0x67, 0xa4, 0xea, 0xec, 0xb6, 0xd4, 0xd2, 0x14, 0x1e, 0xe1, 0x24,
    0x38, 0xc6, 0xdb, 0x4b, 0x7a, 0x3a, 0xde, 0x5e, 0xdf, 0x95, 0xfc, 0xaa, 0xd7, 0xce, 0x07, 0x0f,
    0x3d, 0x58, 0x9a, 0x98, 0x9c, 0xf2, 0xa7, 0x11, 0x7e, 0x8b, 0x43, 0x03, 0xe2, 0xdc, 0xe5, 0xb2,
    0x4e, 0xc7, 0x6d, 0xe9, 0x27, 0x40, 0xd8, 0x37, 0x92, 0x8f, 0x01, 0x1d, 0x53, 0x3e, 0x59, 0xc1,
    0x4f, 0x32, 0x16, 0xfa, 0x74, 0xfb, 0x63, 0x9f, 0x34, 0x1a, 0x2a, 0x5a, 0x8d, 0xc9, 0xcf, 0xf6,
    0x90, 0x28, 0x88, 0x9b, 0x31, 0x0e, 0xbd, 0x4a, 0xe8, 0x96, 0xa6, 0x0c, 0xc8, 0x79, 0xbc, 0xbe,
    0xef, 0x6e, 0x46, 0x97, 0x5b, 0xed, 0x19, 0xd9, 0xac, 0x99, 0xa8, 0x29, 0x64, 0x1f, 0xad, 0x55,
    0x13, 0xbb, 0xf7, 0x6f, 0xb9, 0x47, 0x2f, 0xee, 0xb8, 0x7b, 0x89, 0x30, 0xd3, 0x7f, 0x76, 0x82,
};

// The number of rounds; it also sizes the round-constant array, whose index 0 stays unused.
constexpr int Runden = 10;
// The first row of the circulant diffusion matrix; each later row is this row rotated.
constexpr std::uint8_t Matrixzeile[8] = {1, 1, 3, 1, 5, 8, 9, 5};

// Multiplication in GF(2^8) modulo x^8 + x^4 + x^3 + x^2 + 1.
constexpr std::uint8_t Mal(std::uint8_t a, std::uint8_t b)
{
    // Shift-and-add multiplication: whenever x overflows bit 8 it is reduced by 0x11d. Mal(0x80,
    // 2) shifts 0x80 to 0x100, which reduces to 0x1d.
    unsigned produkt = 0;
    unsigned x = a;
    for (; b; b >>= 1) {
        if (b & 1)
            produkt ^= x;
        x <<= 1;
        if (x & 0x100)
            x ^= 0x11d;
    }
    return static_cast<std::uint8_t>(produkt);
}

constexpr std::uint64_t RotiereRechts(std::uint64_t wert, int bits)
{
    // Rotating by 0 is handled apart, because a shift by 64 bits is undefined in C++.
    return bits == 0 ? wert : (wert >> bits) | (wert << (64 - bits));
}

// C[t][x]: S-box and matrix row folded together, rotated by t bytes.
struct TTabellen {
    // Indexed by byte position t and input byte x.
    std::uint64_t C[8][256]{};
    std::uint64_t Rundenkonstante[Runden + 1]{};
};

constexpr TTabellen ErzeugeTabellen()
{
    TTabellen tabellen;
    // For each x, the row holds S(x) times each matrix entry, with entry 0 in the top byte; C[t]
    // is that row rotated right by t bytes.
    for (int x = 0; x < 256; ++x) {
        std::uint64_t zeile = 0;
        for (int k = 0; k < 8; ++k)
            zeile = (zeile << 8) | Mal(SBox[x], Matrixzeile[k]);
        for (int t = 0; t < 8; ++t)
            tabellen.C[t][x] = RotiereRechts(zeile, 8 * t);
    }
    // Round constant r packs eight consecutive S-box entries starting at 8(r-1), the first in the
    // top byte: entries 0 to 7 for r = 1 and entries 72 to 79 for r = 10.
    for (int r = 1; r <= Runden; ++r) {
        std::uint64_t konstante = 0;
        for (int j = 0; j < 8; ++j)
            konstante = (konstante << 8) | SBox[8 * (r - 1) + j];
        tabellen.Rundenkonstante[r] = konstante;
    }
    return tabellen;
}

// Built at compile time, so hashing never pays for making the tables.
constexpr TTabellen Tabellen = ErzeugeTabellen();

// One round: output word i is the key word XOR the table value for byte t (counted from the top)
// of input word (i - t) mod 8, for every t. For i = 0 and t = 1 it reads byte 1 of word 7. This
// does substitution, column shift and mixing in one pass.
std::array<std::uint64_t, 8> Runde(const std::array<std::uint64_t, 8> &ein, const std::array<std::uint64_t, 8> &schluessel)
{
    std::array<std::uint64_t, 8> aus{};
    for (int i = 0; i < 8; ++i) {
        std::uint64_t wert = schluessel[i];
        for (int t = 0; t < 8; ++t)
            wert ^= Tabellen.C[t][(ein[(i - t) & 7] >> (56 - 8 * t)) & 0xff];
        aus[i] = wert;
    }
    return aus;
}

} // namespace

void TWhirlpool0::VerarbeiteBlock()
{
    // The 64 buffered bytes become eight big-endian words.
    std::array<std::uint64_t, 8> block{};
    for (int i = 0; i < 8; ++i) {
        std::uint64_t wert = 0;
        for (int k = 0; k < 8; ++k)
            wert = (wert << 8) | FPuffer[8 * i + k];
        block[i] = wert;
    }
    // The cipher is keyed with the chaining state, and the data is first XORed with that key.
    std::array<std::uint64_t, 8> schluessel = FZustand;
    std::array<std::uint64_t, 8> zustand{};
    for (int i = 0; i < 8; ++i)
        zustand[i] = block[i] ^ schluessel[i];
    // In each round the key is first advanced with a round key that carries the constant in word 0
    // only; the data round then uses the new key.
    for (int r = 1; r <= Runden; ++r) {
        std::array<std::uint64_t, 8> rundenschluessel{};
        rundenschluessel[0] = Tabellen.Rundenkonstante[r];
        schluessel = Runde(schluessel, rundenschluessel);
        zustand = Runde(zustand, schluessel);
    }
    // Miyaguchi-Preneel
    for (int i = 0; i < 8; ++i)
        FZustand[i] ^= zustand[i] ^ block[i];
}

void TWhirlpool0::Aktualisiere(QByteArrayView daten)
{
    // The bit count is a 128-bit number: if adding to the low word wraps around, it carries into
    // the high word. Empty data changes nothing.
    const auto *p = reinterpret_cast<const std::uint8_t *>(daten.data());
    qsizetype rest = daten.size();
    const std::uint64_t bits = static_cast<std::uint64_t>(rest) * 8;
    FBitsNieder += bits;
    if (FBitsNieder < bits)
        ++FBitsHoch;
    while (rest > 0) {
        // Takes at most the space left in the buffer, so each full 64-byte block is processed as
        // soon as it fills.
        const int n = static_cast<int>(std::min<qsizetype>(rest, 64 - FImPuffer));
        std::memcpy(FPuffer.data() + FImPuffer, p, static_cast<size_t>(n));
        FImPuffer += n;
        p += n;
        rest -= n;
        if (FImPuffer == 64) {
            VerarbeiteBlock();
            FImPuffer = 0;
        }
    }
}

// The length needs the last 32 bytes of a block. If more than 32 bytes are in use after the 0x80
// byte, the block is filled with zeros and processed, and the length goes into a fresh block. With
// 31 bytes buffered the 0x80 byte lands at index 31 and everything fits; with 32 bytes an extra
// block is needed.
QByteArray TWhirlpool0::Ergebnis()
{
    // A one bit, zeros up to 32 bytes before the end of a block, then the
    // message length in bits as a 256-bit big-endian number.
    FPuffer[static_cast<size_t>(FImPuffer++)] = 0x80;
    if (FImPuffer > 32) {
        std::fill(FPuffer.begin() + FImPuffer, FPuffer.end(), 0);
        VerarbeiteBlock();
        FImPuffer = 0;
    }
    std::fill(FPuffer.begin() + FImPuffer, FPuffer.end(), 0);
    // The low count goes into bytes 56 to 63 and the high count into bytes 48 to 55, while bytes
    // 32 to 47 stay zero, which together forms the 256-bit big-endian length.
    for (int k = 0; k < 8; ++k) {
        FPuffer[static_cast<size_t>(63 - k)] = static_cast<std::uint8_t>(FBitsNieder >> (8 * k));
        FPuffer[static_cast<size_t>(55 - k)] = static_cast<std::uint8_t>(FBitsHoch >> (8 * k));
    }
    VerarbeiteBlock();

    // Each state word is written out top byte first.
    QByteArray digest(Digestlaenge, Qt::Uninitialized);
    for (int i = 0; i < 8; ++i) {
        for (int k = 0; k < 8; ++k)
            digest[8 * i + k] = static_cast<char>(FZustand[static_cast<size_t>(i)] >> (56 - 8 * k));
    }
    *this = TWhirlpool0();
    // The object has already been reset at this point, so it can go straight on to hashing a new
    // message.
    return digest;
}

// One-shot digest using a fresh object.
QByteArray TWhirlpool0::Hash(QByteArrayView daten)
{
    TWhirlpool0 hash;
    hash.Aktualisiere(daten);
    return hash.Ergebnis();
}

} // namespace corvane
