#pragma once
// Qt's own texts in the program's language: the file dialogs of backup,
// restore and attachments, the standard buttons, the context menus of the
// edit boxes. Qt ships them as "qtbase_zh_CN" beside its libraries.
#include <QTranslator>
#include <memory>

// Installs the translation into the application; nullptr when it cannot be
// read (Qt's English stays). Dropping the answer uninstalls it.
std::unique_ptr<QTranslator> InstallQtTranslations();
