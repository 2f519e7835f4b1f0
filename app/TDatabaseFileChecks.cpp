#include "TDatabaseFileChecks.h"

#include "FileMac.h"
#include "TSqliteDataBase.h"

#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QSaveFile>

#include <openssl/crypto.h>
#include <sys/stat.h>

namespace {

// The record of the files vouched for: a line per file, its name, a tab and
// the hexadecimal digest of its bytes.
using TRecord = QMap<QString, QByteArray>;

QString RecordFileName(const TDatabaseFileChecks::TFiles& files)
{
  return QFileInfo(files[0]).absolutePath() + QStringLiteral("/Checked.dat");
}

TRecord ReadRecord(const QString& fileName)
{
  TRecord record;
  QFile file(fileName);
  if (!file.open(QIODevice::ReadOnly))
    return record;
  for (const QByteArray& line : file.readAll().split('\n')) {
    const qsizetype tab = line.indexOf('\t');
    if (tab > 0)
      record.insert(QString::fromUtf8(line.left(tab)), QByteArray::fromHex(line.mid(tab + 1)));
  }
  return record;
}

bool WriteRecord(const QString& fileName, const TRecord& record, QString* error)
{
  QSaveFile file(fileName);
  // Like the files it vouches for, the owner's alone.
  if (file.open(QIODevice::WriteOnly) && file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
    for (auto it = record.begin(); it != record.end(); ++it)
      file.write(it.key().toUtf8() + '\t' + it.value().toHex() + '\n');
    if (file.commit())
      return true;
  }
  if (error)
    *error = QStringLiteral("%1: %2").arg(fileName, file.errorString());
  return false;
}

// The digest key: the database key's own bytes.
QByteArray MacKey(const QString& key) { return QByteArray::fromHex(key.toLatin1()); }

// The digest of the file as it stands; none when a log or journal beside it
// holds changes its bytes do not show, or it cannot be read.
QByteArray DigestOf(const QString& fileName, const QByteArray& macKey)
{
  for (const char* side : {"-wal", "-journal"}) {
    const QFileInfo beside(fileName + QLatin1String(side));
    if (beside.exists() && beside.size() > 0)
      return {};
  }
  return FileMac(fileName, macKey);
}

bool SameDigest(const QByteArray& a, const QByteArray& b)
{
  return !a.isEmpty() && a.size() == b.size() && CRYPTO_memcmp(a.constData(), b.constData(), size_t(a.size())) == 0;
}

// The check itself: a file that opens without the key fails it at once; any
// other must pass SQLite's quick check with the key.
void Check(const QString& fileName, const QString& key, TDatabaseFileChecks::TTrust& trust)
{
  trust.Recover = TSqliteDataBase::HasJournal(fileName);
  if (trust.Recover)
    return;
  trust.Plain = TSqliteDataBase::OpensWithoutKey(fileName);
  if (!trust.Plain)
    trust.Damage = TSqliteDataBase::QuickCheck(fileName, key);
}

} // namespace

TDatabaseFileChecks::TDatabaseFileChecks(const TFiles& files, const TWanted& wanted, const QString& key,
                                         TOpeners openers)
    : files_(files), wanted_(wanted), key_(key), openers_(std::move(openers))
{
  for (size_t i = 0; i < files_.size(); ++i)
    if (wanted_[i])
      trusts_[i] = answers_[i].get_future();
  thread_ = std::jthread([this] {
    const TRecord vouched = ReadRecord(RecordFileName(files_));
    const QByteArray macKey = MacKey(key_);
    for (size_t i = 0; i < files_.size(); ++i) {
      if (!wanted_[i])
        continue;
      TTrust trust;
      const TTrust::TIdentity before = IdentityOf(files_[i]);
      const auto entry = vouched.find(QFileInfo(files_[i]).fileName());
      if (entry == vouched.end() || !SameDigest(DigestOf(files_[i], macKey), *entry))
        Check(files_[i], key_, trust);
      if (trust.Passed() && openers_[i]) {
        try {
          trust.Opened = openers_[i](files_[i], key_);
        } catch (...) {
          // The start-up opens it again and tells why it fails.
          trust.Opened.reset();
        }
      }
      if (before.Known && IdentityOf(files_[i]) == before)
        trust.Identity = before;
      answers_[i].set_value(std::move(trust));
    }
  });
}

TDatabaseFileChecks::~TDatabaseFileChecks() = default;

TDatabaseFileChecks::TTrust::TIdentity TDatabaseFileChecks::IdentityOf(const QString& fileName)
{
  struct stat info {};
  if (::stat(QFile::encodeName(fileName).constData(), &info) != 0)
    return {};
  return {quint64(info.st_dev), quint64(info.st_ino), true};
}

bool TDatabaseFileChecks::TTrust::Current(const QString& fileName) const
{
  return Identity.Known && IdentityOf(fileName) == Identity;
}

bool TDatabaseFileChecks::Cover(const TFiles& files, const TWanted& wanted, const QString& key) const
{
  if (files != files_ || key != key_)
    return false;
  for (size_t i = 0; i < files.size(); ++i)
    if (wanted[i] && !wanted_[i])
      return false;
  return true;
}

bool TDatabaseFileChecks::Vouch(const TFiles& files, const QString& key, QString* error)
{
  const QString recordFile = RecordFileName(files);
  TRecord record = ReadRecord(recordFile);
  const TRecord before = record;
  const QByteArray macKey = MacKey(key);
  for (const QString& fileName : files) {
    const QString name = QFileInfo(fileName).fileName();
    const QByteArray digest = DigestOf(fileName, macKey);
    if (digest.isEmpty()) {
      record.remove(name);
      continue;
    }
    // Unchanged since it was vouched for, it needs no check now either.
    if (SameDigest(digest, record.value(name)))
      continue;
    TTrust trust;
    Check(fileName, key, trust);
    if (trust.Passed())
      record.insert(name, digest);
    else
      record.remove(name);
  }
  return record == before || WriteRecord(recordFile, record, error);
}
