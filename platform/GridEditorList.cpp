/*
 * Turns editor lines into GridEditor records, checking each line in full before any result leaves
 * the parser.
 */
#include "GridEditorList.h"

bool ParseGridEditor(const QString& line, GridEditor& editor)
{
  // Empty parts are kept, so "A;CheckBox;1;" still has four parts and an empty UncheckedValue;
  // parts after the fourth are ignored.
  const QStringList parts = line.split(QLatin1Char(';'));
  if (parts.size() < 4 || parts[0].trimmed().isEmpty())
    return false;
  const QString kind = parts[1].trimmed();
  GridEditor e;
  e.FieldName = parts[0].trimmed();
  if (kind.compare(QLatin1String("CustomEdit"), Qt::CaseInsensitive) == 0) {
    e.Kind = GridEditor::CustomEdit;
    e.ControlName = parts[2].trimmed();
    e.Flag = parts[3].trimmed();
    if (e.ControlName.isEmpty())
      return false;
  } else if (kind.compare(QLatin1String("CheckBox"), Qt::CaseInsensitive) == 0) {
    e.Kind = GridEditor::CheckBox;
    e.CheckedValue = parts[2].trimmed();
    e.UncheckedValue = parts[3].trimmed();
  } else {
    return false;
  }
  // Assigned only after every check has passed, so a rejected line leaves the caller's editor
  // untouched.
  editor = e;
  return true;
}

QList<GridEditor> ParseGridEditorList(const QStringList& lines)
{
  QList<GridEditor> editors;
  for (const QString& line : lines) {
    GridEditor editor;
    if (ParseGridEditor(line, editor))
      editors.append(editor);
  }
  return editors;
}
