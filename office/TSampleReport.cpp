/*
 * Keeps a template path and, on Output, passes it with the caller's lines to the shared
 * WordReporter.
 */
#include "TSampleReport.h"

#include "TWordReport.h"

TSampleReport::TSampleReport(const QString& TemplateFile) : TemplateFile(TemplateFile) {}

void TSampleReport::Output(const QStringList& Lines, TProgressDialog* ProgressDialog, bool Validate)
{
  WordReporter.FillTemplate(TemplateFile, Lines, ProgressDialog, Validate);
}
