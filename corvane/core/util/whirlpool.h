#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <array>
#include <cstdint>

namespace corvane {

// Whirlpool in its first published form (2000): the randomly chosen S-box
// and the diffusion matrix circ(1, 1, 3, 1, 5, 8, 9, 5). The later revisions
// (with the structured S-box and another matrix) give other digests; stored
// texts of the settings file depend on this one. No library ships it.
class TWhirlpool0 {
public:
    static constexpr int Digestlaenge = 64;

    void Aktualisiere(QByteArrayView daten);
    // Pads, finishes and returns the 64-byte digest; the object starts over.
    QByteArray Ergebnis();

    static QByteArray Hash(QByteArrayView daten);

private:
    void VerarbeiteBlock();

    std::array<std::uint64_t, 8> FZustand{};
    std::array<std::uint8_t, 64> FPuffer{};
    int FImPuffer = 0;
    std::uint64_t FBitsHoch = 0; // message length in bits, 128 bits are plenty
    std::uint64_t FBitsNieder = 0;
};

} // namespace corvane
