#pragma once
// What the logged-in part of the site answers besides whole pages: the choice
// lists of the application form, the list of a member's applications, the
// detail of an arrangement and of a staff member, and the checks of an
// application's values. Every stored text goes into the HTML escaped; a
// choice list's entry calls its pick function with whole-number keys only and
// carries its text in an element the script reads it from, so no stored text
// ever becomes part of a script.
#include "ArrangeRecords.h"
#include "EscapeDecoder.h"
#include "WebRecords.h"

#include <QDate>
#include <QString>
#include <vector>

namespace ApplyPages {

// The most entries a choice list shows, and the applications per page.
constexpr int ChoiceLimit = 50;
constexpr int ApplicationsPerPage = 20;

// Entries SelectExperiment(id,type,term) with the title in spanExperiment<id>.
QString ExperimentChoices(const std::vector<TWebChoiceRow>& Rows);
// Entries SelectTopic(id,0,0) with the name in spanTopic<id>.
QString TopicChoices(const std::vector<TWebChoiceRow>& Rows);
// Entries SelectLab(id) with the name in spanLab<id>.
QString LabChoices(const std::vector<TWebChoiceRow>& Rows);
// Entries SelectClass(id,teacher) with the name in spanClass<id>.
QString ClassChoices(const std::vector<TWebChoiceRow>& Rows);

// One page (1-based) of Pages of a member's applications, Total in all, with
// the page select selPage; a text of its own when there are none.
QString ApplicationList(const std::vector<TWebArrangementRow>& Rows, int Page, int Pages, qint64 Total);
// The page a requested index comes to: 1 to Pages (Pages at least 1).
int PageOf(int Requested, int Pages);
int PageCount(qint64 Total);

// The detail lines of an arrangement; a text of its own when it is gone.
QString ArrangementDetail(const TArrangeExperimentData& Data);
// Name, role, post and contacts; a text of its own when the member is gone.
QString StaffDetail(const TWebStaffRow& Staff);

// The script's date check: four digits, "-", a month 1 to 12 and "-", a day
// 1 to 31 (month and day with an optional leading zero), naming a real date,
// which goes into Date.
bool CheckDate(const QString& Text, QDate* Date = nullptr);
// A text the server takes from a browser for a name, a password or a
// keyword: every character has a GBK form and none is a control character.
bool IsPlainText(const QString& Text);

// The values of an application as the form sends them, each read as a whole
// number (type, term and subject teacher too, though the server takes those
// from the stored experiment and class).
struct TApplyForm {
  int ExperimentID = 0; // 0: the whole topic
  int TopicID = 0;
  QDate ExperimentDate;
  int Session = 0; // 1..8
  int LabID = 0;   // 0: the class's own classroom
  int ClassID = 0;
};
// False when a value is missing or not a whole number, the date fails
// CheckDate, the session is outside 1 to 8, a key is negative, or neither an
// experiment nor a topic is named.
bool ReadApplyForm(const TRequestParams& Params, TApplyForm& Form);

} // namespace ApplyPages
