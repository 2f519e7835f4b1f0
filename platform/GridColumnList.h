#pragma once
// The grid's column list: one line per shown column, in display order, four
// parts separated by one TAB: field name, width in characters, title, and "T"
// (read-only in the grid) or "F" (editable). A title ending in "[R]" marks a
// value the system derives itself: always read-only.
// Example: "Misc\t40\t备注\tT".
#include <QList>
#include <QString>
#include <QStringList>

struct GridColumn {
  QString FieldName;
  int Width = 0;         // in characters
  QString Title;         // as given, "[R]" included
  bool ReadOnly = false; // the fourth part is "T"
  bool Derived = false;  // the title ends in "[R]"

  // Neither typed into nor changed through an editor when derived; a read-only
  // column with an in-cell editor is changed only through that editor.
  bool IsReadOnly() const { return ReadOnly || Derived; }
  bool operator==(const GridColumn&) const = default;
};

// One line; false (column untouched) for a line without four parts or with a width that is no number.
bool ParseGridColumn(const QString& line, GridColumn& column);
// Every well-formed line, in order; malformed lines are left out.
QList<GridColumn> ParseGridColumnList(const QStringList& lines);
