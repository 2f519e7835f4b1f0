#pragma once
// What the arrangement dialog is opened with by the calendar and the progress
// list, and how they open it: a runner that shows the dialog and answers
// whether it saved, so a test can stand in for the dialog.
#include <QDate>
#include <functional>

// A new arrangement, or an existing one to edit. Session 0 and an invalid
// Date leave them to the dialog (today for the date); SessionCount 0 offers
// eight lessons.
struct TArrangeDialogRequest {
  bool IsEdit = false;
  int ArrangeExperimentID = 0;
  int Session = 0;
  int SessionCount = 0;
  QDate Date;
};

using TArrangeDialogRunner = std::function<bool(const TArrangeDialogRequest&)>;
