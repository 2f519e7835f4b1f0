#pragma once
// What the main window links on a page that lists arrangements (the
// calendar's day list, the progress list): the list's actions and popup, the
// shared status pictures and the arrangement dialog.
#include "ArrangementActions.h"
#include "TArrangeDialogRequest.h"

class TImageList;

class TArrangementListPage {
public:
  virtual ~TArrangementListPage() = default;

  // The list's actions; their popup, and whether a row is selected for it.
  virtual ArrangementActions& ListActions() = 0;
  // The shared status pictures (0..4 statuses, 5 new, 6 edit, 7 delete).
  virtual void SetStatusImages(const TImageList* images) = 0;
  // The arrangement dialog: answers whether it saved. Until one is installed
  // adding and editing open nothing.
  virtual void SetArrangeDialog(TArrangeDialogRunner runner) = 0;
};
