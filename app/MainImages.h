#pragma once
// The pictures of the main window's image lists, drawn by the program itself.
#include "TImageList.h"

#include <functional>

class QStyle;

// A picture that make gives when it is first drawn or measured.
QIcon LazyIcon(std::function<QIcon()> make);

// 14 action pictures: 0 record page, 2 server running, 3 server stopped, 5 start,
// 6 stop, 7 compact, 8 clear, 9 backup, 10 restore, 11 web site, 12 calendar, 13 progress.
TImageList MakeMainImages(const QStyle& style);
// 8 pictures: 0..4 the arrangement statuses, 5 new, 6 edit, 7 delete.
TImageList MakeStatusImages();
// 4 frames of the tray animation.
TImageList MakeTrayImages();
// 27 pictures of 24 x 24 for the record pages' navigator and the record-page
// popup: for each of first, prior page, prior, next, next page, last, insert,
// delete, edit, post, cancel and refresh the picture (even index) followed by
// its greyed form (odd index); then the arrangement page's batch add (24),
// batch delete (25) and group status (26).
TImageList MakeNavImages();
