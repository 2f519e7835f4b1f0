/*
 * Holds two process-wide slots, the installed service and the current dialog window, and passes
 * message boxes to the service when one is set.
 */
#include "DialogService.h"

#include <atomic>

namespace {
std::atomic<TDialogService*> installed{nullptr};

QPointer<QObject>& CurrentParent()
{
  static QPointer<QObject> window;
  return window;
}
} // namespace

TDialogParent::TDialogParent(QObject* window) : previous_(CurrentParent()) { CurrentParent() = window; }

// Scopes must end in reverse order of their start; a previous window destroyed meanwhile comes
// back as null.
TDialogParent::~TDialogParent() { CurrentParent() = previous_; }

QObject* TDialogParent::Current() { return CurrentParent().data(); }

TDialogService* Dialogs() { return installed.load(); }

void SetDialogs(TDialogService* service) { installed.store(service); }

TModalResult MsgDialog(const QString& text, TMsgDlgType kind, TMsgDlgButtons buttons)
{
  if (TDialogService* service = Dialogs())
    return service->MessageDlg(text, kind, buttons);
  return TModalResult::mrNone;
}
