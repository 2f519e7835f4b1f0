#pragma once
// The year calendar: for one school year and term a week at a time, a grid of
// the days Sunday to Saturday by lesson session counting the demonstration and
// group experiments arranged there, one tab per week, and below it the list of
// one day's (or one session's) arrangements, whose status can be advanced, and
// which can be edited or deleted. Only arrangements past "申请中" appear.
#include "FilterBar.h"
#include "TArrangementListPage.h"

#include <QDate>
#include <QList>
#include <QWidget>
#include <functional>
#include <memory>

class DayListModel;
class HomeGridModel;
class QAction;
class QComboBox;
class QLabel;
class QMenu;
class QPushButton;
class QSplitter;
class QTableView;
class QToolBar;
class TAnnualGrid;
class TImageList;
class TWeekTabBar;

class TfrmHome : public QWidget, public TArrangementListPage {
  Q_OBJECT

public:
  explicit TfrmHome(QWidget* parent = nullptr);
  ~TfrmHome() override;

  // Builds the page from scratch: lists, filters, today's term, week and day.
  void Reload();
  void LoadSchoolYears();
  void LoadLabs();
  // The arrangements of Date, of one session when Session is above 0.
  void ShowDayList(int Session, const QDate& Date);
  void OpenArrangeDialog(bool IsEdit, int ArrangeExperimentID);
  // Moves the selected listed arrangement to StatusID (1 to 4), after the conflict test.
  void SetStatus(int StatusID);

  // Handlers.
  void FormShow();
  void btnSearchClick();
  void tcWeeksChange(int index);
  void sgAnnualClick();
  void sgAnnualDblClick();
  void lvDetailDblClick();
  void acApplyExecute() { SetStatus(1); }
  void acPreparingExecute() { SetStatus(2); }
  void acPreparedExecute() { SetStatus(3); }
  void acFinishExecute() { SetStatus(4); }
  void acAddExecute();
  void acEditExecute();
  void acDeleteExecute();

  // For the main window: its list popup binds its items to these actions, in
  // their order, and shows the row items only while a row is selected.
  ArrangementActions& ListActions() override { return *actions_; }
  void SetStatusImages(const TImageList* images) override;
  void SetArrangeDialog(TArrangeDialogRunner runner) override { arrangeDialog_ = std::move(runner); }

  const TAnnualGrid* AnnualGrid() const { return FAnnualGrid.get(); }

signals:
  // Arrangements were deleted or saved here: the progress list refreshes.
  void ArrangementsChanged();

protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void CreateComponents();
  // TAnnualGrid::Load, keeping the grid's current cell (in Column, when it is 0 or above).
  void LoadGrid(int SchoolYear, int Term, int GradeID, int TypeID, int LabID, const QDate& Today, int Column);
  void ClearDayList();
  int SelectedDetailRow() const;
  int SelectedArrangementID() const;
  // Whether a week tab is selected, so the grid's columns have dates.
  bool WeekShown() const;
  // The date of a day column (1 to 7) in the shown week; invalid for the
  // label column and without a shown week.
  QDate ColumnDate(int column) const;
  QIcon StatusIcon(int index) const;
  void ApplyImages();

  QToolBar* tbHome = nullptr;
  TFilterBar filters_;
  TWeekTabBar* tcWeeks = nullptr;
  QSplitter* Splitter = nullptr;
  QTableView* sgAnnual = nullptr;
  QWidget* pnlDetail = nullptr;
  QTableView* lvDetail = nullptr;
  DayListModel* dayModel_ = nullptr;
  ArrangementActions* actions_ = nullptr;

  HomeGridModel* gridModel_ = nullptr;
  std::unique_ptr<TAnnualGrid> FAnnualGrid;
  bool FBusy = false;
  // A mouse press that moved the current cell already listed its day.
  bool clickHandled_ = false;
  const TImageList* statusImages_ = nullptr;
  bool imagesApplied_ = false;
  TArrangeDialogRunner arrangeDialog_;
};
