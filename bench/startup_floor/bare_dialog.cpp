// The floor of the start-up bench: the least a Qt Widgets program does before
// its first window is on the screen. Linked with Qt Widgets only.
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

int main(int argc, char** argv)
{
  QApplication app(argc, argv);
  QDialog dialog;
  dialog.setWindowTitle(QStringLiteral("初始化数据库"));
  auto* layout = new QVBoxLayout(&dialog);
  layout->addWidget(new QLabel(QStringLiteral("学校类型"), &dialog));
  auto* ok = new QPushButton(QStringLiteral(" 确定"), &dialog);
  layout->addWidget(ok);
  QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
  dialog.show();
  return app.exec();
}
