#pragma once
// The school-year page: the school years (table Annual), each with the start
// and end dates of its two terms and each term's morning and afternoon lesson
// times, from which the lessons of a day are counted. Every page that works by
// year and term reads these rows, so a posted or deleted year is stored at
// once; then the year lists of the other pages reload (the main window
// connects them to Refreshed) and the main window refreshes everything once.
#include "TfrmDBAdmin.h"

// A lesson timetable: periods "start-end" separated by single blanks, each
// time hours and minutes. A morning period neither starts nor ends past hour
// 12; every period ends after it starts. Periods are not compared with each
// other, and an empty timetable passes.
bool CheckSessionTimes(const QString& Text, bool Morning);

class TfrmAdminAnnual : public TfrmDBAdmin {
  Q_OBJECT
public:
  explicit TfrmAdminAnnual(QWidget* parent = nullptr);

  static TPageDescriptor MakeDescriptor();

signals:
  // A school year was stored or deleted: the main window's RefreshAll, once per change.
  void RefreshAllRequested();

private:
  void QueueStore();
  void StorePosted();
  void RefreshAll();

  bool storeQueued_ = false;
  bool refreshingAll_ = false;
};
