#pragma once
// The experiment notice: checks the notice lines and fills the template with
// them while the shared progress window counts the lines. Every problem is
// shown in the message box and written to the log; nothing is thrown.
#include "TWordExport.h"

#include <QString>
#include <QStringList>

class TProgressDialog;

class TWordReport : public TWordExport {
public:
  // True when the notice may be filled: there are lines, a word processor, the
  // template, and (with Validate) every line is a placeholder, a mode 0 or 1
  // and a value joined by backquotes. Faulty lines are all logged, then one
  // warning is shown.
  bool CheckLines(const QString& Template, const QStringList& Lines, bool Validate);

  // Fills a copy of the template with the lines and shows it. ProgressDialog
  // may be null (no window to show progress in).
  void FillTemplate(const QString& Template, const QStringList& Lines, TProgressDialog* ProgressDialog, bool Validate);
};

// The program's one notice output, for the whole run.
extern TWordReport WordReporter;
