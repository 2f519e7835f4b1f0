/*
 * Builds the factory's default functions; those for dialogs turn a request into a dialog on the
 * stack, run it modally and copy its fields into a result. Where an owner is used, it is looked up
 * through DialogFactory() at the call, so one set after start-up still counts. The shared factory
 * is made on the first call of DialogFactory(), and a member replaced there changes what later
 * callers get. ArrangeDialog and SetGroupStatus stay empty here, so they must be tested or filled
 * before a call.
 */
#include "TDialogFactory.h"

#include "DialogService.h"
#include "NoticeLines.h"
#include "ShowModal.h"
#include "TfrmAttachment.h"
#include "TfrmCapture.h"
#include "TfrmSelect.h"
#include "TfrmSelectCategory.h"
#include "TfrmSelectInstrument.h"

#include <QDesktopServices>
#include <QFile>
#include <QUrl>

#include <stdexcept>

TDialogFactory DefaultDialogFactory()
{
  TDialogFactory f;
  f.Select = [](const TSelectRequest& request) {
    TfrmSelect dialog(DialogFactory().Owner);
    dialog.FValues = request.Values;
    dialog.Setup(request.Kind, request.CurrentID, QString());
    // Declared after the dialog, so it lasts through the modal run and is destroyed before the
    // dialog it points to.
    const TDialogParent boxes(&dialog);
    Modal::Show(dialog);
    return TSelectResult{dialog.FID, dialog.FText, dialog.FValues};
  };
  f.Attachment = [](const TAttachmentRequest& request) {
    TfrmAttachment dialog(DialogFactory().Owner);
    dialog.Setup(request.ID, request.Kind, request.Folder, request.FileName);
    const TDialogParent boxes(&dialog);
    Modal::Show(dialog);
    return TAttachmentResult{dialog.FModified, dialog.FFileName};
  };
  f.Capture = [](const TAttachmentRequest& request) {
    TfrmCapture dialog(DialogFactory().Owner);
    // A refused Setup shows no dialog and answers the default result: Modified is false and
    // FileName empty, whatever name the request held.
    if (!dialog.Setup(request.ID, request.Folder, request.FileName, true))
      return TAttachmentResult{};
    const TDialogParent boxes(&dialog);
    Modal::Show(dialog);
    return TAttachmentResult{dialog.FModified, dialog.FFileName};
  };
  f.SelectCategory = [](const TCategoryRequest& request) {
    TfrmSelectCategory dialog(DialogFactory().Owner);
    dialog.FSubject = request.Subject;
    dialog.FCategoryID = request.CategoryID;
    const TDialogParent boxes(&dialog);
    Modal::Show(dialog);
    return TCategoryResult{dialog.FChosen, dialog.FCategoryID};
  };
  f.SelectInstrument = [](const TInstrumentRequest& request) {
    // Without owner, centred on the main window.
    TfrmSelectInstrument dialog(nullptr);
    dialog.FKind = request.Kind;
    dialog.FUseStandard = request.UseStandard;
    dialog.FSubject = request.Subject;
    dialog.FSubjectCaption = request.SubjectCaption;
    dialog.FTitle = request.Title;
    dialog.FItems = request.Items;
    dialog.FGradeID = request.GradeID;
    const TDialogParent boxes(&dialog);
    dialog.maxBytes_ = request.MaxBytes;
    Modal::Show(dialog);
    return TInstrumentResult{dialog.FModified, dialog.FResult};
  };
  f.CopyFile = [](const QString& Source, const QString& Dest) {
    // QFile::copy does not overwrite, so an existing Dest has to go first. One that cannot be
    // removed makes the copy fail and ends in the exception.
    QFile::remove(Dest);
    if (!QFile::copy(Source, Dest))
      throw std::runtime_error(QStringLiteral("无法复制文件 \"%1\"").arg(Source).toStdString());
  };
  f.OpenFile = [](const QString& path) { QDesktopServices::openUrl(QUrl::fromLocalFile(path)); };
  f.Notice = &OutputExperimentNotice;
  return f;
}

TDialogFactory& DialogFactory()
{
  static TDialogFactory factory = DefaultDialogFactory();
  return factory;
}
