#pragma once
// The quick check of the database files that are there, one after the other
// on a thread of its own, each on a connection of its own: it reads every page
// and deciphers it. (Side by side on threads of their own the files take
// longer: the crypto library's locks serialise them.) The thread only reads;
// it is joined when the checks go, a refused start included. It needs no
// application object, so the program can start it before Qt sets itself up.
#include <QString>

#include <array>
#include <future>
#include <thread>

class TDatabaseFileChecks {
public:
  struct TTrust {
    bool Plain = false; // opens without the key
    QString Damage;     // why the quick check failed; empty when it passed
  };
  using TFiles = std::array<QString, 3>;
  using TWanted = std::array<bool, 3>;

  TDatabaseFileChecks(const TFiles& files, const TWanted& wanted, const QString& key);

  // Whether these checks answer for every file wanted now, with this key.
  bool Cover(const TFiles& files, const TWanted& wanted, const QString& key) const;
  // Waits for file i's answer; once per file.
  TTrust Answer(size_t i) { return trusts_[i].get(); }

private:
  const TFiles files_;
  const TWanted wanted_;
  const QString key_;
  std::array<std::promise<TTrust>, 3> answers_;
  std::array<std::future<TTrust>, 3> trusts_;
  std::jthread thread_; // last: joined before the answers go
};
