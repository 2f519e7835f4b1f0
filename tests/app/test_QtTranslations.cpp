// Qt's own dialogs speak the program's language: the translation is found and
// installed, and the texts of a file dialog and of the standard buttons read
// in Chinese while it is installed.
#include "QtTranslations.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

QStringList LabelTexts(const QWidget& widget)
{
  QStringList texts;
  for (const QLabel* label : widget.findChildren<QLabel*>())
    texts << label->text();
  return texts;
}

} // namespace

TEST(QtTranslations, QtsOwnDialogsReadInChinese)
{
  std::unique_ptr<QTranslator> translator = InstallQtTranslations();
  ASSERT_NE(translator, nullptr) << "qtbase_zh_CN is part of the installed packages";
  EXPECT_FALSE(translator->isEmpty());
  EXPECT_EQ(QCoreApplication::translate("QFileDialog", "Look in:"), "查找范围：");

  QDialogButtonBox buttons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
  EXPECT_EQ(buttons.button(QDialogButtonBox::Cancel)->text(), "取消");

  // Qt's own file dialog, as the backup, restore and attachment dialogs are.
  QFileDialog dialog(nullptr, "还原数据库");
  dialog.setOption(QFileDialog::DontUseNativeDialog, true);
  EXPECT_TRUE(LabelTexts(dialog).contains("查找范围：")) << LabelTexts(dialog).join('|').toStdString();

  // Uninstalled with its owner: Qt's English again.
  translator.reset();
  EXPECT_EQ(QCoreApplication::translate("QFileDialog", "Look in:"), "Look in:");
}
