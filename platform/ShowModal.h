#pragma once
// Every modal run of a form goes through here, so a test can stand in for the
// user: it sets a hook that fills the form's widgets and closes it, and the
// program's code runs exactly as with a real user, without a blocking loop.
#include <QDialog>
#include <functional>

namespace Modal {

using THook = std::function<int(QDialog& dialog)>;

// Shows the dialog modally (or hands it to the hook) and answers its result.
int Show(QDialog& dialog);
// Installs a hook for the modal runs that follow; an empty hook restores exec().
void SetHook(THook hook);

} // namespace Modal
