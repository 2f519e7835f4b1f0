#pragma once
// The folder "Upload/" under the program folder, where the site stores the
// files logged-in staff post: outside "Web/", so nothing stored there is ever
// served back; a file is only ever created, never replaced. Each file is
// written under a temporary name first and takes its own name only when all
// of it is on disk, so an upload cut off by the end of the program never
// leaves part of a file under the name; the next start removes what is left.
#include <QByteArray>
#include <QString>

namespace UploadFolder {

// "Upload/" under the program folder.
QString Path();
// The name a posted file is stored under: the last part of the sent name
// after "/" or "\" (UTF-8 when the bytes are UTF-8, else GBK); empty, and so
// refused, for a name of dots and blanks alone ("", ".", "..", "...", "  "),
// a name with a control character and a name that reads like a temporary one.
QString StoredName(const QByteArray& SentName);

enum class TStore {
  Stored,
  Taken,  // a file of that name exists (or the name is refused): it stays as it is
  Failed, // the bytes could not be written (a full disk): nothing is left behind
};
// Creates the file Name in the folder with the bytes.
TStore StoreNew(const QString& Name, const QByteArray& Bytes);
// Removes the temporary files of uploads that never finished.
void RemoveLeftovers();
// Whether a file name in the folder is such a temporary one.
bool IsTemporaryName(const QString& Name);

} // namespace UploadFolder
