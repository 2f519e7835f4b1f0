#pragma once
// Loads the pictures the photo dialog shows. The format is decided by the
// file's extension, as the dialog promises: JPEG (decoded with libjpeg-turbo)
// and bitmap files load, anything else is refused with a reason.
#include <QImage>
#include <QString>

// Answers an empty text and fills Picture, or answers the reason it could not load.
QString LoadPicture(const QString& FileName, QImage& Picture);
