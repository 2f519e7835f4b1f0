/*
 * Turns hexadecimal text into deciphered bytes or text through OpenSSL's EVP interface.
 * DecryptHexText calls DecryptHexBytes, which decodes the digits, drops the leading 8 bytes, picks
 * the cipher and hands the remaining blocks to RunCipher. Nothing is kept between calls: each one
 * builds its own key buffer and cipher context.
 */
#include "AES.h"

#include "Global.h"

#include <memory>
#include <openssl/evp.h>

namespace {

const EVP_CIPHER* CipherFor(int keySize)
{
  switch (keySize) {
  case 0:
    return EVP_aes_128_ecb();
  case 1:
    return EVP_aes_192_ecb();
  case 2:
    return EVP_aes_256_ecb();
  default:
    return nullptr;
  }
}

// The pass phrase's bytes in a zero-filled buffer of the cipher's key length.
QByteArray KeyBuffer(const QString& keyText, const EVP_CIPHER* cipher)
{
  const int size = EVP_CIPHER_get_key_length(cipher);
  QByteArray key(size, '\0');
  const QByteArray phrase = keyText.toUtf8();
  // The smaller of the two sizes bounds the copy: a 3-byte phrase for a 16-byte key leaves 13 zero
  // bytes, a 20-byte one loses its last 4.
  std::copy_n(phrase.constData(), std::min<qsizetype>(phrase.size(), size), key.data());
  return key;
}

using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

// Deciphers ECB over whole blocks without padding: the fill is zero bytes, which the
// library's own padding would not give or take away.
QByteArray RunCipher(const QByteArray& in, const QString& keyText, const EVP_CIPHER* cipher)
{
  CipherContext ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
  QByteArray key = KeyBuffer(keyText, cipher);
  // One spare block, since an EVP update may in general write up to a block more than it is given.
  QByteArray out(in.size() + 16, '\0');
  int written = 0;
  int last = 0;
  const bool ok =
      ctx &&
      EVP_CipherInit_ex(ctx.get(), cipher, nullptr, reinterpret_cast<const unsigned char*>(key.constData()), nullptr,
                        0) == 1 &&
      EVP_CIPHER_CTX_set_padding(ctx.get(), 0) == 1 &&
      EVP_CipherUpdate(ctx.get(), reinterpret_cast<unsigned char*>(out.data()), &written,
                       reinterpret_cast<const unsigned char*>(in.constData()), static_cast<int>(in.size())) == 1 &&
      EVP_CipherFinal_ex(ctx.get(), reinterpret_cast<unsigned char*>(out.data()) + written, &last) == 1;
  // Wiped before the check below, so the key copy is cleared on failure too.
  key.fill('\0');
  if (!ok)
    throw EAESError("AES cipher failed");
  out.truncate(written + last);
  return out;
}

} // namespace

QByteArray HexToBytes(const QString& Hex)
{
  QByteArray bytes;
  bytes.reserve(Hex.size() / 2 + 1);
  for (qsizetype i = 0; i < Hex.size(); i += 2) {
    const int high = HexDigit(Hex.at(i));
    // "1F4" gives 1 * 16 + 15 = 31, then the lone 4 as a byte of value 4.
    const bool pair = i + 1 < Hex.size();
    const int low = pair ? HexDigit(Hex.at(i + 1)) : 0;
    if (high < 0 || low < 0)
      throw EConvertError("'" + Hex.mid(i, 2).toStdString() + "' is not a valid hexadecimal number");
    bytes.append(static_cast<char>(pair ? high * 16 + low : high));
  }
  return bytes;
}

QByteArray DecryptHexBytes(const QString& Hex, const QString& KeyText, int KeySize)
{
  const QByteArray bytes = HexToBytes(Hex);
  if (bytes.size() < 8)
    throw EReadError("Stream read error");
  // The stored length is read past: the fill bytes stay, as callers expect.
  const QByteArray cipherText = bytes.mid(8);
  // Picked after the hex and length checks but before the block check: an unknown KeySize still
  // throws on bad hex, yet returns empty for a partial block.
  const EVP_CIPHER* cipher = CipherFor(KeySize);
  if (cipher == nullptr)
    return {};
  if (cipherText.isEmpty() || cipherText.size() % 16 != 0)
    throw EAESError("Invalid buffer size for decryption");
  return RunCipher(cipherText, KeyText, cipher);
}

void DecryptHexText(const QString& Hex, const QString& KeyText, int KeySize, QString& Text)
{
  // Emptied first, so Text holds no old value when deciphering throws.
  Text.clear();
  Text = QString::fromUtf8(DecryptHexBytes(Hex, KeyText, KeySize));
}
