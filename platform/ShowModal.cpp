/*
 * Keeps one hook in a function-local static, which Show asks at each call before falling back to
 * exec().
 */
#include "ShowModal.h"

namespace {
Modal::THook& hook()
{
  static Modal::THook installed;
  return installed;
}
} // namespace

namespace Modal {

int Show(QDialog& dialog)
{
  if (hook())
    return hook()(dialog);
  return dialog.exec();
}

void SetHook(THook value) { hook() = std::move(value); }

} // namespace Modal
