#pragma once
// A fresh program folder for one test, with its own random database key, and
// the shared state pointed at it. Everything is removed when the test ends.
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

class TempProgramFolder {
public:
  TempProgramFolder();
  ~TempProgramFolder();
  TempProgramFolder(const TempProgramFolder&) = delete;
  TempProgramFolder& operator=(const TempProgramFolder&) = delete;

  // The folder, ending in "/".
  QString Path() const { return path_; }
  QString File(const QString& relative) const { return path_ + relative; }
  QString Key() const { return key_; }
  // Every line the daily log wrote into "Log/", oldest file first.
  QStringList LogLines() const;

  // 64 random hexadecimal digits.
  static QString RandomKey();

private:
  QTemporaryDir dir_;
  QString path_;
  QString key_;
  QString savedAppPath_;
  QString savedKey_;
};
