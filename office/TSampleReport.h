#pragma once
// One notice to make: the template it fills, handed with its lines to the
// program's WordReporter.
#include <QString>
#include <QStringList>

class TProgressDialog;

class TSampleReport {
public:
  explicit TSampleReport(const QString& TemplateFile);

  void Output(const QStringList& Lines, TProgressDialog* ProgressDialog, bool Validate);

  QString TemplateFile; // full path of the template
};
