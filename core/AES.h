#pragma once
// Deciphering of the hexadecimal texts the program carries in its own data
// (the database key, the About page's version caption): an 8-byte length, then
// AES blocks in ECB mode, the plain text filled up with zero bytes to a whole
// block. The key is the pass phrase's bytes (UTF-8) in a zero-filled buffer of
// 16, 24 or 32 bytes, cut when longer.
#include <QByteArray>
#include <QString>
#include <stdexcept>

// A hex pair that is not hexadecimal.
class EConvertError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// Fewer than the 8 length bytes.
class EReadError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// A cipher part that is not a positive multiple of 16 bytes, or a failure of the cipher library.
class EAESError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// Two hex digits (either case) per byte; a final lone digit is a byte by itself.
// Throws EConvertError.
QByteArray HexToBytes(const QString& Hex);

// The deciphered bytes, a multiple of 16 with the zero fill of the last block
// kept. KeySize 0, 1, 2 picks 16, 24, 32 key bytes; any other value gives an
// empty result. Throws EConvertError, EReadError ("Stream read error") and
// EAESError ("Invalid buffer size for decryption"). A wrong pass phrase raises
// nothing: it gives unreadable bytes.
QByteArray DecryptHexBytes(const QString& Hex, const QString& KeyText, int KeySize);

// The deciphered bytes read as UTF-8 text (a sequence that is not UTF-8 becomes
// U+FFFD). The zero fill remains at its end; callers trim it with TrimBlanks.
void DecryptHexText(const QString& Hex, const QString& KeyText, int KeySize, QString& Text);
