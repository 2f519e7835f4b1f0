#include "PasswordHash.h"

#include <sodium.h>

namespace {

// Two passes over 19 MiB: a login costs a school PC a few tens of milliseconds.
constexpr unsigned long long OpsLimit = 2;
constexpr size_t MemLimit = 19u * 1024u * 1024u;

bool SodiumReady()
{
  // sodium_init is safe to call again and from several threads; a negative
  // answer means the random source cannot be used.
  static const bool ready = sodium_init() >= 0;
  return ready;
}

// Wipes the plain bytes of a password once they have been used.
struct WipedBytes {
  QByteArray Bytes;
  ~WipedBytes()
  {
    if (!Bytes.isEmpty())
      sodium_memzero(Bytes.data(), size_t(Bytes.size()));
  }
};

} // namespace

QString HashPassword(const QString& Password)
{
  if (!SodiumReady())
    return QString();
  WipedBytes plain{Password.toUtf8()};
  char out[crypto_pwhash_STRBYTES];
  if (crypto_pwhash_str_alg(out, plain.Bytes.constData(), size_t(plain.Bytes.size()), OpsLimit, MemLimit,
                            crypto_pwhash_ALG_ARGON2ID13) != 0)
    return QString();
  return QString::fromLatin1(out);
}

bool VerifyPassword(const QString& Stored, const QString& Password)
{
  if (!SodiumReady() || !IsPasswordHash(Stored))
    return false;
  const QByteArray stored = Stored.toLatin1();
  if (stored.size() >= crypto_pwhash_STRBYTES)
    return false;
  WipedBytes plain{Password.toUtf8()};
  return crypto_pwhash_str_verify(stored.constData(), plain.Bytes.constData(), size_t(plain.Bytes.size())) == 0;
}

bool IsPasswordHash(const QString& Text) { return Text.startsWith(QLatin1String(crypto_pwhash_argon2id_STRPREFIX)); }
