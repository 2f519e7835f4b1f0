#pragma once
// The files records own in their attachment folders: a class's seat plan, a
// staff member's photo. A record's file is named after its key, "12" or
// "12.xls"; the record's column holds only that name. A record has at most one
// file, so a new file replaces every other file of the key.
#include <QString>
#include <functional>

// AppPath + "Web/Attachment/Seat/" and AppPath + "Web/Attachment/Staff/".
QString SeatFolder();
QString StaffPhotoFolder();

// True for "<ID>" and "<ID>.<ext>" exactly (an extension without further dots).
bool IsRecordFileName(const QString& Name, int ID);
// Removes the record's files from Folder; nothing for an empty folder or a key of 0 or below.
void DeleteRecordFiles(const QString& Folder, int ID);

// Puts Source into Folder as the record's file "<ID><extension of Source>".
// The copy goes to a temporary name first and is checked (Check answers an
// error text, empty when the copy is fine); only then are the record's old
// files removed and the copy renamed into place. On failure the old file stays,
// the temporary copy is gone and Error holds the reason.
bool ReplaceRecordFile(const QString& Source, const QString& Folder, int ID,
                       const std::function<QString(const QString& copy)>& Check, QString& NewName, QString& Error);

// Opens the record's file with the desktop's default program, only when it is
// a file of the record (named after ID) inside Folder and not a program or
// script a double-click would run. Answers whether it was opened.
bool OpenRecordFile(const QString& Folder, const QString& FileName, int ID);
