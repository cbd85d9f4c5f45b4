/*
 * Converts between the stored colour word and QColor, and gives the paint colour of a
 * traffic-light value. A stored word whose top byte is 0xFF names a system colour, which is looked
 * up in the fixed table above. Any other word is plain RGB with red in the lowest byte.
 */
#include "display/farben.h"

#include <array>

namespace corvane {

namespace {

// System colours 0..30 in the classic desktop scheme.
constexpr std::array<QRgb, 31> Systemfarben = {
    qRgb(200, 200, 200), qRgb(0, 0, 0),       qRgb(153, 180, 209), qRgb(191, 205, 219), qRgb(240, 240, 240),
    qRgb(255, 255, 255), qRgb(100, 100, 100), qRgb(0, 0, 0),       qRgb(0, 0, 0),       qRgb(0, 0, 0),
    qRgb(180, 180, 180), qRgb(244, 247, 252), qRgb(171, 171, 171), qRgb(0, 120, 215),   qRgb(255, 255, 255),
    qRgb(240, 240, 240), qRgb(160, 160, 160), qRgb(109, 109, 109), qRgb(0, 0, 0),       qRgb(0, 0, 0),
    qRgb(255, 255, 255), qRgb(105, 105, 105), qRgb(227, 227, 227), qRgb(0, 0, 0),       qRgb(255, 255, 225),
    qRgb(0, 0, 0),       qRgb(0, 102, 204),   qRgb(185, 209, 234), qRgb(215, 228, 242), qRgb(0, 120, 215),
    qRgb(240, 240, 240),
};

// Indexed by TAmpelfarbe.
constexpr std::array<QRgb, 5> Ampelfarben = {
    qRgb(192, 192, 192), // Silber
    qRgb(255, 0, 0),     // Rot
    qRgb(255, 255, 0),   // Gelb
    qRgb(0, 255, 0),     // Gruen
    qRgb(255, 128, 0),   // Orange
};

} // namespace

QColor AlsQColor(quint32 farbe)
{
    // All four top bits must be set, and only the low byte counts as the index. Example:
    // 0xFF00000F gives index 15, which is Systemfarben[15] = (240,240,240). An index of 31 or more
    // gives black.
    if ((farbe & 0xFF000000u) == 0xFF000000u) {
        const quint32 index = farbe & 0xFFu;
        return QColor(index < Systemfarben.size() ? Systemfarben[index] : qRgb(0, 0, 0));
    }
    // A top byte other than 0xFF is ignored. Example: 0x000080FF gives red 255, green 128, blue 0.
    return QColor(int(farbe & 0xFF), int((farbe >> 8) & 0xFF), int((farbe >> 16) & 0xFF));
}

quint32 AlsFarbwert(const QColor &farbe)
{
    // Alpha is dropped and the top byte stays zero, so the result never reads back as a system
    // colour. A system colour that goes through AlsQColor therefore comes back as its plain RGB
    // value.
    return quint32(farbe.red()) | (quint32(farbe.green()) << 8) | (quint32(farbe.blue()) << 16);
}

// The enum value is used directly as the index into the five-entry table.
QColor AmpelQColor(TAmpelfarbe farbe) { return QColor(Ampelfarben[size_t(farbe)]); }

} // namespace corvane
