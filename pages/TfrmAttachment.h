#pragma once
// The attachment dialog: attaches any file to a record (a class's seat plan),
// replaces or clears it on disk at once and reports the new file name, which
// the page then writes to the record.
#include "TRecordFileDialog.h"

class QListWidget;

class TfrmAttachment : public TRecordFileDialog {
  Q_OBJECT
public:
  explicit TfrmAttachment(QWidget* parent = nullptr);

  void Setup(int ID, const QString& Kind, const QString& Folder, const QString& FileName);

  // Handlers.
  void btnOKClick();
  void btnClearClick();
  void lstAttachmentListBoxDblClick();

  QString FKind;
  QString FPath;
  QString FTitle;

  QListWidget* lstAttachment;
};
