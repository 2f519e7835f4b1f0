#pragma once
// A date as people type it: year, month and day in that order, joined by "-",
// "/" or "." with or without leading zeros (2026-9-1, 2026/09/01, 2026.9.1),
// or written as eight digits (20260901). A date editor takes what is typed as
// text and reads it here, so a typed date is never merged into the sections of
// the date it replaces.
#include <QDate>
#include <QString>

// The date the text names; an invalid date when it names none (2026-13-01,
// 2026-02-30, a letter, an empty text).
QDate ParseTypedDate(const QString& text);

// The warning for a text in a date field that is no date.
QString TypedDateRefusal(const QString& field, const QString& typed);
