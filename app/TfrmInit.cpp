#include "TfrmInit.h"

#include "VeltranoClass.h"

#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QVBoxLayout>

// A dialog frame with its caption and without buttons: with the customised
// hints and no button hint Qt asks the window manager (Motif functions) for a
// window that only moves, so a window manager that follows the request shows
// no close, minimise or maximise. Some window managers keep their close
// button regardless; closing there still takes the selection (done()).
TfrmInit::TfrmInit(QWidget* parent) : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
  setObjectName(QStringLiteral("frmInit"));
  setWindowTitle(QStringLiteral("初始化数据库"));
  setWindowModality(Qt::ApplicationModal);

  lblType = new QLabel(QStringLiteral("学校类型"), this);
  lblType->setObjectName(QStringLiteral("lblType"));
  selSchoolType = new QComboBox(this);
  selSchoolType->setObjectName(QStringLiteral("selSchoolType"));
  lblGrade = new QLabel(QStringLiteral("学科"), this);
  lblGrade->setObjectName(QStringLiteral("lblGrade"));
  selSubject = new QComboBox(this);
  selSubject->setObjectName(QStringLiteral("selSubject"));
  selSchoolType->setMinimumWidth(160);
  selSubject->setMinimumWidth(160);

  Panel = new QFrame(this);
  Panel->setObjectName(QStringLiteral("Panel"));
  Panel->setFrameShape(QFrame::StyledPanel);
  btnOK = new QPushButton(QStringLiteral(" 确定"), Panel);
  btnOK->setObjectName(QStringLiteral("btnOK"));
  btnOK->setDefault(true);
  auto* panelLayout = new QHBoxLayout(Panel);
  panelLayout->addStretch(1);
  panelLayout->addWidget(btnOK);
  panelLayout->addStretch(1);

  auto* grid = new QGridLayout;
  grid->setContentsMargins(24, 20, 24, 12);
  grid->setHorizontalSpacing(12);
  grid->setVerticalSpacing(10);
  grid->addWidget(lblType, 0, 0);
  grid->addWidget(selSchoolType, 0, 1);
  grid->addWidget(lblGrade, 1, 0);
  grid->addWidget(selSubject, 1, 1);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  // A dialog border: the size is fixed, so there is nothing to maximise.
  layout->setSizeConstraint(QLayout::SetFixedSize);
  layout->addLayout(grid);
  layout->addWidget(Panel);

  connect(btnOK, &QPushButton::clicked, this, &TfrmInit::btnOKClick);
  FormCreate();
}

void TfrmInit::FormCreate()
{
  SchoolTypeID = 0;
  SubjectID = 0;
  // "完全中学" lies outside the school-type table, between the secondary and the higher schools.
  selSchoolType->addItem(SchoolTypeName(1), 1);
  selSchoolType->addItem(SchoolTypeName(2), 2);
  selSchoolType->addItem(SchoolTypeName(3), 3);
  selSchoolType->addItem(CombinedSchoolTypeCaption, CombinedSchoolTypeID);
  selSchoolType->addItem(SchoolTypeName(4), 4);
  selSchoolType->addItem(SchoolTypeName(5), 5);
  selSchoolType->setCurrentIndex(2);
  for (int subject = 1; subject <= 3; ++subject)
    selSubject->addItem(SubjectCaption(subject), subject);
  selSubject->setCurrentIndex(0);
}

void TfrmInit::btnOKClick() { accept(); }

void TfrmInit::FormClose()
{
  SchoolTypeID = selSchoolType->currentData().toInt();
  SubjectID = selSubject->currentData().toInt();
}

void TfrmInit::done(int result)
{
  FormClose();
  QDialog::done(result);
}

void TfrmInit::showEvent(QShowEvent* event)
{
  QDialog::showEvent(event);
  // Centred on the screen: the main window it belongs to is not shown yet.
  if (!event->spontaneous())
    if (QScreen* s = screen())
      move(s->availableGeometry().center() - QPoint(width() / 2, height() / 2));
}
