#pragma once
// What the year calendar reads: how many demonstrations and group experiments
// are arranged for one date and session.
#include <QDate>

struct TCalendarCount {
  QDate Date;
  int Session = 0;
  qint64 Demonstrations = 0;
  qint64 Groups = 0;
};
