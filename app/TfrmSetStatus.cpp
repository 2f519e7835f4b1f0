/*
 * Sets one status for all arrangements that share a group number. The constructor builds the
 * controls and calls FormCreate for the starting values; btnOKClick checks the group, writes the
 * status and closes. FSaved, not the dialog's result, tells whether the write succeeded, because
 * accept() also follows a failed one.
 */
#include "TfrmSetStatus.h"

#include "Clock.h"
#include "DatabaseSharedState.h"
#include "DialogService.h"
#include "TDBVeltrano.h"
#include "TNumericEdit.h"
#include "VeltranoClass.h"

#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

// These window flags give a title bar without a close button.
TfrmSetStatus::TfrmSetStatus(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
  setObjectName(QStringLiteral("frmSetStatus"));
  setWindowTitle(QStringLiteral("设置实验进度"));
  setFixedSize(304, 182);

  lblStatus = new QLabel(QStringLiteral("实验进度"), this);
  lblStatus->setObjectName(QStringLiteral("lblStatus"));
  selStatus = new QComboBox(this);
  selStatus->setObjectName(QStringLiteral("selStatus"));
  lblGrade = new QLabel(QStringLiteral("组号"), this);
  lblGrade->setObjectName(QStringLiteral("lblGrade"));
  // The upper limit is the largest 32-bit int, matching the int that btnOKClick reads. 0 can be
  // typed but is refused there.
  edtGroupID = new TNumericEdit(0, 2147483647, this);
  edtGroupID->setObjectName(QStringLiteral("edtGroupID"));
  edtGroupID->setText(QStringLiteral("1"));

  auto* grid = new QGridLayout;
  grid->setContentsMargins(40, 24, 40, 0);
  grid->setHorizontalSpacing(12);
  grid->setVerticalSpacing(12);
  grid->addWidget(lblStatus, 0, 0);
  grid->addWidget(selStatus, 0, 1);
  grid->addWidget(lblGrade, 1, 0);
  grid->addWidget(edtGroupID, 1, 1);
  grid->setColumnStretch(1, 1);

  // The bottom strip, with the buttons' panel kept in its middle.
  Panel = new QFrame(this);
  Panel->setObjectName(QStringLiteral("Panel"));
  Panel->setFrameShape(QFrame::StyledPanel);
  Panel->setFixedHeight(60);
  PanelButton = new QWidget(Panel);
  PanelButton->setObjectName(QStringLiteral("PanelButton"));
  PanelButton->setFixedSize(200, 32);
  btnOK = new QPushButton(QStringLiteral(" 设置"), PanelButton);
  btnOK->setObjectName(QStringLiteral("btnOK"));
  // Push buttons in a dialog are auto-default, so Enter would press this one whenever it had the
  // focus.
  btnOK->setAutoDefault(false);
  btnCancel = new QPushButton(QStringLiteral(" 取消"), PanelButton);
  btnCancel->setObjectName(QStringLiteral("btnCancel"));
  // Enter and Esc both close without a change.
  btnCancel->setDefault(true);
  // The buttons fill the 200-pixel panel: 92, a gap of 16, and 92 again.
  btnOK->setGeometry(0, 2, 92, 28);
  btnCancel->setGeometry(108, 2, 92, 28);
  auto* strip = new QHBoxLayout(Panel);
  strip->setContentsMargins(0, 0, 0, 0);
  strip->addWidget(PanelButton, 0, Qt::AlignCenter);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addLayout(grid);
  layout->addStretch(1);
  layout->addWidget(Panel);

  connect(btnOK, &QPushButton::clicked, this, &TfrmSetStatus::btnOKClick);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  FormCreate();
}

void TfrmSetStatus::FormCreate()
{
  // Each entry carries its status ID as data, which btnOKClick reads back. Status 1 is
  // preselected.
  for (int s = 0; s < StatusNames.size(); ++s)
    selStatus->addItem(StatusName(s), s);
  selStatus->setCurrentIndex(1);
  FSaved = false;
}

// An unknown group, such as 7 when CountGroup(7) is 0, leaves the dialog open for another try;
// once a write has been attempted it closes either way.
void TfrmSetStatus::btnOKClick()
{
  TDBVeltrano* db = DataModule::MainDB;
  const int group = edtGroupID->Value();
  // Group 0 is "no group": every arrangement nobody grouped would change at once.
  if (!db || group < 1 || db->CountGroup(group) == 0) {
    MsgDialog(QStringLiteral("组号不存在。"), TMsgDlgType::mtWarning);
    return;
  }
  if (db->SetGroupStatus(group, selStatus->currentData().toInt(), Clock::Today()))
    FSaved = true;
  else
    MsgDialog(QStringLiteral("实验进度更新失败。"), TMsgDlgType::mtWarning);
  accept();
}
