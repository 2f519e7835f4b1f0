#pragma once
// A tool tip shows a text that looks like markup as markup; one that shows
// stored data (a name, a specification) is turned into markup that shows it
// as typed. Any other text stays as it is.
#include <QString>
#include <QTextDocument>

inline QString PlainToolTip(const QString& text)
{
  return Qt::mightBeRichText(text) ? Qt::convertFromPlainText(text, Qt::WhiteSpaceNormal) : text;
}
