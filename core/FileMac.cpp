/*
 * Streams the file through OpenSSL's HMAC in 64 KiB pieces, so memory use does not grow with the
 * file. A failure at any step, from opening to finishing, gives an empty array, never a partial
 * digest.
 */
#include "FileMac.h"

#include <QFile>

#include <memory>
#include <openssl/core_names.h>
#include <openssl/evp.h>

QByteArray FileMac(const QString& fileName, const QByteArray& key)
{
  QFile file(fileName);
  if (!file.open(QIODevice::ReadOnly))
    return {};
  std::unique_ptr<EVP_MAC, decltype(&EVP_MAC_free)> mac(EVP_MAC_fetch(nullptr, "HMAC", nullptr), &EVP_MAC_free);
  if (!mac)
    return {};
  std::unique_ptr<EVP_MAC_CTX, decltype(&EVP_MAC_CTX_free)> context(EVP_MAC_CTX_new(mac.get()), &EVP_MAC_CTX_free);
  // The parameter keeps a pointer to this array, so it must live until the init call; length 0
  // makes OpenSSL measure the string.
  char digest[] = "SHA256";
  const OSSL_PARAM parameters[] = {OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, digest, 0),
                                   OSSL_PARAM_construct_end()};
  if (!context || EVP_MAC_init(context.get(), reinterpret_cast<const unsigned char*>(key.constData()),
                               size_t(key.size()), parameters) != 1)
    return {};
  QByteArray buffer(1 << 16, Qt::Uninitialized);
  for (;;) {
    const qint64 read = file.read(buffer.data(), buffer.size());
    if (read < 0)
      return {};
    if (read == 0)
      break;
    if (EVP_MAC_update(context.get(), reinterpret_cast<const unsigned char*>(buffer.constData()), size_t(read)) != 1)
      return {};
  }
  // Room for the largest digest; size then tells the bytes written, 32 for SHA-256, and the resize
  // drops the rest.
  QByteArray out(EVP_MAX_MD_SIZE, Qt::Uninitialized);
  size_t size = 0;
  if (EVP_MAC_final(context.get(), reinterpret_cast<unsigned char*>(out.data()), &size, size_t(out.size())) != 1)
    return {};
  out.resize(qsizetype(size));
  return out;
}
