#pragma once

#include <QByteArray>
#include <QString>

namespace corvane {

// The stored-value cipher of the settings file: AES-256 keyed from a pass
// phrase and a random 16-byte salt through Whirlpool-0, CBC with an 8-bit CFB
// tail, a 16-byte check value, all Base64-coded:
//     Base64(salt[16] | ciphertext[2 * UTF-16 units] | check[16])
// The format is fixed: texts stored by earlier versions must read back.
// All functions are pure and may run on any thread.

// The pass phrase used when the user's settings name none.
inline constexpr char16_t VorgabePassphrase[] = u"Kestrel4.51";

// A fresh random salt on every call.
QString VerschluesselnMitPasswort(const QString &text, const QString &passphrase);
// The empty text when the stored text is empty, not Base64, too short,
// damaged or made with another pass phrase.
QString EntschluesselnMitPasswort(const QString &gespeichert, const QString &passphrase);

QString Verschluesseln(const QString &text);
QString Entschluesseln(const QString &gespeichert);

namespace verschluesselung {
// Building blocks, open for tests and for tools that check stored texts.
QByteArray Schluessel(const QString &passphrase, const QByteArray &salz); // 32 bytes
QString VerschluesselnMitSalz(const QString &text, const QString &passphrase, const QByteArray &salz);
} // namespace verschluesselung

} // namespace corvane
