#pragma once
// The quick check of the database files that are there, one after the other
// on a thread of its own, each on a connection of its own: it reads every page
// and deciphers it. (Side by side on threads of their own the files take
// longer: the crypto library's locks serialise them.) A file that passes is
// then opened there for the start-up, which takes the connection over and
// needs only to ask it for its version and whether it can be written. The
// thread only reads; it is joined when the checks go, a refused start
// included. It needs no application object, so the program can start it
// before Qt sets itself up.
//
// A file needs no quick check while its bytes are those an orderly end
// checked and vouched for: the folder keeps, beside the files, the keyed
// digest of each file as that end left it. Reading a file for its digest
// costs a small part of checking it, and the check would otherwise grow with
// the file at every start. A file changed since, by a killed run (whose
// changes a log or journal beside it still holds), a copy or a restore put in
// its place, or damage, has other bytes and is checked.
#include "TSqliteDataBase.h"

#include <QString>

#include <array>
#include <functional>
#include <future>
#include <memory>
#include <thread>

class TDatabaseFileChecks {
public:
  struct TTrust {
    bool Plain = false; // opens without the key
    QString Damage;     // why the quick check failed; empty when it passed
    // A journal or log lies beside the file: a write was cut off. Only the
    // start that holds the folder may let SQLite roll it back; the file is
    // checked after that, not before, when a read-only look would fail it.
    bool Recover = false;
    bool Passed() const { return !Plain && !Recover && Damage.isEmpty(); }
    // The file opened with the key once it passed; null when it did not or
    // the opening failed, which the start-up then repeats to tell why.
    std::unique_ptr<TSqliteDataBase> Opened;
    // The file these answers are for, as it was from before the check until
    // after the opening; none when it changed in between.
    struct TIdentity {
      quint64 Device = 0;
      quint64 Inode = 0;
      bool Known = false;
      bool operator==(const TIdentity&) const = default;
    } Identity;
    // Whether the file at the name is still the one these answers are for: a
    // file put in its place since (another copy's restore) is checked anew.
    bool Current(const QString& fileName) const;
  };
  using TFiles = std::array<QString, 3>;
  using TWanted = std::array<bool, 3>;
  // Opens a file that passed its check; may throw.
  using TOpener = std::function<std::unique_ptr<TSqliteDataBase>(const QString& fileName, const QString& key)>;
  using TOpeners = std::array<TOpener, 3>;

  TDatabaseFileChecks(const TFiles& files, const TWanted& wanted, const QString& key, TOpeners openers = {});
  ~TDatabaseFileChecks();

  // Whether these checks answer for every file wanted now, with this key.
  bool Cover(const TFiles& files, const TWanted& wanted, const QString& key) const;
  // Waits for file i's answer; once per file.
  TTrust Answer(size_t i) { return trusts_[i].get(); }
  // The file at the name now; none when it cannot be read.
  static TTrust::TIdentity IdentityOf(const QString& fileName);
  // At an orderly end, once no connection is open: vouches for each file
  // that is sound as it is left, checking the ones changed since they were
  // vouched for, and for no other. False, with why, when the record of it
  // cannot be written; the next start then checks the files.
  static bool Vouch(const TFiles& files, const QString& key, QString* error);

private:
  const TFiles files_;
  const TWanted wanted_;
  const QString key_;
  const TOpeners openers_;
  std::array<std::promise<TTrust>, 3> answers_;
  std::array<std::future<TTrust>, 3> trusts_;
  std::jthread thread_; // last: joined before the answers go
};
