#pragma once
// The folder "Upload/" under the program folder, where the site stores the
// files logged-in staff post: outside "Web/", so nothing stored there is ever
// served back; a file is only ever created, never replaced.
#include <QByteArray>
#include <QString>

namespace UploadFolder {

// "Upload/" under the program folder.
QString Path();
// The name a posted file is stored under: the last part of the sent name
// after "/" or "\" (UTF-8 when the bytes are UTF-8, else GBK); empty, and so
// refused, for "", ".", ".." and a name with a control character.
QString StoredName(const QByteArray& SentName);
// Creates the file Name in the folder with the bytes; false, and nothing
// left behind, when a file of that name exists or the write fails.
bool StoreNew(const QString& Name, const QByteArray& Bytes);

} // namespace UploadFolder
