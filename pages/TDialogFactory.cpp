#include "TDialogFactory.h"

#include "NoticeLines.h"
#include "ShowModal.h"
#include "TfrmAttachment.h"
#include "TfrmCapture.h"
#include "TfrmSelect.h"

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
    Modal::Show(dialog);
    return TSelectResult{dialog.FID, dialog.FText, dialog.FValues};
  };
  f.Attachment = [](const TAttachmentRequest& request) {
    TfrmAttachment dialog(DialogFactory().Owner);
    dialog.Setup(request.ID, request.Kind, request.Folder, request.FileName);
    Modal::Show(dialog);
    return TAttachmentResult{dialog.FModified, dialog.FFileName};
  };
  f.Capture = [](const TAttachmentRequest& request) {
    TfrmCapture dialog(DialogFactory().Owner);
    if (!dialog.Setup(request.ID, request.Folder, request.FileName, true))
      return TAttachmentResult{};
    Modal::Show(dialog);
    return TAttachmentResult{dialog.FModified, dialog.FFileName};
  };
  f.CopyFile = [](const QString& Source, const QString& Dest) {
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
