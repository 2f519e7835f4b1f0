#pragma once
// The finished answers of the pages that every visitor gets alike (the home
// page with its week, the prepared pages, the catalogue without a keyword),
// kept as their GBK bytes. A kept page holds for one day and one state of the
// main database: its key names both, and a page whose key is not the one of
// the request is built again. The connection threads share it: a find is a
// short look under a lock, and only one thread at a time builds, so twenty
// requests that find the page gone make it once.
#include "TDBVeltrano.h"

#include <QByteArray>
#include <QDate>
#include <QHash>
#include <QString>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

// What a kept page was made from. Generation stays default for the prepared
// pages, which read no database once the server has started.
struct TPageKey {
  QDate Day;
  const void* Database = nullptr;
  TDatabaseGeneration Generation;
  int SubjectID = 0;
  int SchoolTypeID = 0;
  friend bool operator==(const TPageKey&, const TPageKey&) = default;
};

// The answers of a kept page already made for logged-in members, by staff
// name: the page is the same for every member of that name on its day, so it
// is joined once and then shared. Bounded: past MaxNames the memory starts
// over.
class TMemberAnswers {
public:
  static constexpr int MaxNames = 256;
  QByteArray Get(const QString& StaffName, const std::function<QByteArray()>& Make);

private:
  std::mutex lock_;
  QHash<QString, QByteArray> answers_;
};

struct TKeptPage {
  TPageKey Key;
  // The whole answer for a browser that is not logged in.
  QByteArray Anonymous;
  // The page of a logged-in browser (its navigation bar filled) cut at each
  // user block: the answer is these pieces with the encoded block between
  // every two.
  std::vector<QByteArray> UserParts;
  std::shared_ptr<TMemberAnswers> Members = std::make_shared<TMemberAnswers>();
};

class PageCache {
public:
  using TBuild = std::function<TKeptPage()>;

  // The page kept under Slot when its key is Key; else Build's page, kept
  // under Slot with that key in its place.
  std::shared_ptr<const TKeptPage> Get(int Slot, const TPageKey& Key, const TBuild& Build);
  // Forgets every page (the templates or the subject changed).
  void Clear();

private:
  std::shared_ptr<const TKeptPage> Find(int Slot, const TPageKey& Key) const;

  mutable std::mutex mutex_;
  std::mutex buildMutex_;
  QHash<int, std::shared_ptr<const TKeptPage>> pages_;
};
