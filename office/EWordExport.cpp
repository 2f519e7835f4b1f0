/*
 * Builds the notice errors, keeping each text as UTF-8 for what() and as a QString for Message().
 */
#include "EWordExport.h"

EWordExport::EWordExport(const QString& text) : std::runtime_error(text.toStdString()), message_(text) {}

EFileNotExists::EFileNotExists(const QString& fileName) : EWordExport(QStringLiteral("文件 %1 不存在").arg(fileName)) {}

ENoActiveDocument::ENoActiveDocument() : EWordExport(QStringLiteral("文档不存在")) {}
