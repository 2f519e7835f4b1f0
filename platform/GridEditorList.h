#pragma once
// The grid's in-cell editor list, one line per edited column, parts separated by ";":
//   "TermID;CustomEdit;selTerm;T"  the column is shown and edited through the
//                                  page's control selTerm (a map list or a lookup)
//   "Protected;CheckBox;1;0"       a check box storing 1 when ticked, 0 when not
#include <QList>
#include <QString>
#include <QStringList>

struct GridEditor {
  enum TKind { CustomEdit, CheckBox };
  QString FieldName;
  TKind Kind = CustomEdit;
  QString ControlName;    // CustomEdit: the control's object name
  QString Flag;           // CustomEdit: the fourth part ("T"), kept as given
  QString CheckedValue;   // CheckBox: stored when ticked
  QString UncheckedValue; // CheckBox: stored when not ticked
  bool operator==(const GridEditor&) const = default;
};

// One line; false for a line of another kind or without its four parts.
bool ParseGridEditor(const QString& line, GridEditor& editor);
QList<GridEditor> ParseGridEditorList(const QStringList& lines);
