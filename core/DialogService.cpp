#include "DialogService.h"

#include <atomic>

namespace {
std::atomic<TDialogService*> installed{nullptr};
}

TDialogService* Dialogs() { return installed.load(); }

void SetDialogs(TDialogService* service) { installed.store(service); }

TModalResult MsgDialog(const QString& text, TMsgDlgType kind, TMsgDlgButtons buttons)
{
  if (TDialogService* service = Dialogs())
    return service->MessageDlg(text, kind, buttons);
  return TModalResult::mrNone;
}
