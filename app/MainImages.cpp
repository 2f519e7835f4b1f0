/*
 * Builds image lists whose pictures are mostly closures, run only when a picture is needed.
 * LazyIcon wraps a closure in an icon engine; the first request to paint, measure or fetch a
 * pixmap runs it, and the result serves the later ones. Because the closures outlive the functions
 * that create them, they hold their colours and drawing functions by value. The order of the Add
 * calls fixes each picture's index, so a picture put in the middle shifts those after it.
 */
#include "MainImages.h"

#include "VeltranoClass.h"

#include <QApplication>
#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QStyle>

#include <functional>

namespace {

// A picture made when it is first drawn. The style reads its pictures from
// the icon theme, which costs more than the whole of the window's other
// pictures, and drawing the program's own takes the first painter's set-up
// on the way to the window; most of them are never shown, or only later.
class TLazyIconEngine : public QIconEngine {
public:
  explicit TLazyIconEngine(std::function<QIcon()> make) : make_(std::move(make)) {}

  void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
  {
    Icon().paint(painter, rect, Qt::AlignCenter, mode, state);
  }
  QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override
  {
    return Icon().actualSize(size, mode, state);
  }
  QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
  {
    return Icon().pixmap(size, mode, state);
  }
  QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override
  {
    return Icon().pixmap(size, scale, mode, state);
  }
  QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override
  {
    return Icon().availableSizes(mode, state);
  }
  // Asked when a button is laid out, long before it is drawn; every picture
  // made here has something to draw.
  bool isNull() override { return false; }
  QString key() const override { return QStringLiteral("TLazyIconEngine"); }
  // A copy taken before the first use carries the closure and makes its own picture later; one
  // taken afterwards shares the finished icon.
  QIconEngine* clone() const override { return new TLazyIconEngine(*this); }

private:
  const QIcon& Icon()
  {
    // An empty make_ marks the picture as made. Clearing it also releases what the closure
    // captured, and a null icon is kept like any other result, so the closure is not run again.
    if (make_) {
      icon_ = make_();
      make_ = nullptr;
    }
    return icon_;
  }

  std::function<QIcon()> make_;
  QIcon icon_;
};

QIcon StyleIcon(const QStyle& style, QStyle::StandardPixmap picture)
{
  // The QPointer turns null when the style is destroyed, so a late first draw does not reach a
  // dead object. It needs a non-const pointer, hence the cast; only a const member is called
  // through it.
  return LazyIcon([style = QPointer<QStyle>(const_cast<QStyle*>(&style)), picture] {
    // The style the list was made with, unless the program has changed it since.
    const QStyle* current = style ? style.data() : QApplication::style();
    return current ? current->standardIcon(picture) : QIcon();
  });
}

QPixmap Canvas(int size = 16)
{
  QPixmap pixmap(size, size);
  // A new pixmap's contents are undefined, so it is cleared before anything is drawn on it.
  pixmap.fill(Qt::transparent);
  return pixmap;
}

QIcon Dot(const QColor& fill, const QColor& ring)
{
  return LazyIcon([fill, ring] {
    QPixmap pixmap = Canvas();
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(ring, 1.2));
    p.setBrush(fill);
    // The circle spans 2.5 to 13.5 and half the ring's width adds 0.6, so it covers 1.9 to 14.1
    // and fits the 16 px canvas.
    p.drawEllipse(QRectF(2.5, 2.5, 11, 11));
    // Painting ends before the icon takes its copy of the pixmap.
    p.end();
    return QIcon(pixmap);
  });
}

QIcon Glyph(const QColor& colour, std::function<void(QPainter&)> draw)
{
  // The drawing function is moved into the closure and runs at first use, with pen and
  // antialiasing already set; its coordinates are those of the 16 px canvas.
  return LazyIcon([colour, draw = std::move(draw)] {
    QPixmap pixmap = Canvas();
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(colour, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    draw(p);
    p.end();
    return QIcon(pixmap);
  });
}

// A navigator arrow head 6 px wide from x, pointing left or right.
void Triangle(QPainter& p, double x, bool left)
{
  // The head runs from y 6 to 18, centred on a 24 px canvas. With x 9 a left head has its tip at
  // (9, 12) and its base at x 15. The painter's current brush fills it.
  QPainterPath path;
  if (left) {
    path.moveTo(x + 6, 6);
    path.lineTo(x, 12);
    path.lineTo(x + 6, 18);
  } else {
    path.moveTo(x, 6);
    path.lineTo(x + 6, 12);
    path.lineTo(x, 18);
  }
  path.closeSubpath();
  p.drawPath(path);
}

} // namespace

// The QIcon takes ownership of the engine, so nobody else deletes it.
QIcon LazyIcon(std::function<QIcon()> make) { return QIcon(new TLazyIconEngine(std::move(make))); }

TImageList MakeMainImages(const QStyle& style)
{
  TImageList list;
  list.Add(StyleIcon(style, QStyle::SP_FileDialogDetailedView)); // 0 record page
  list.Add(StyleIcon(style, QStyle::SP_FileIcon));               // 1
  list.Add(Dot(QColor(60, 190, 80), QColor(20, 110, 40)));       // 2 running
  list.Add(Dot(QColor(200, 200, 200), QColor(120, 120, 120)));   // 3 stopped
  list.Add(StyleIcon(style, QStyle::SP_DialogHelpButton));       // 4
  list.Add(StyleIcon(style, QStyle::SP_MediaPlay));              // 5 start
  list.Add(StyleIcon(style, QStyle::SP_MediaStop));              // 6 stop
  list.Add(StyleIcon(style, QStyle::SP_ArrowDown));              // 7 compact
  list.Add(StyleIcon(style, QStyle::SP_TrashIcon));              // 8 clear
  list.Add(StyleIcon(style, QStyle::SP_DialogSaveButton));       // 9 backup
  list.Add(StyleIcon(style, QStyle::SP_BrowserReload));          // 10 restore
  list.Add(StyleIcon(style, QStyle::SP_DriveNetIcon));           // 11 web site
  list.Add(StyleIcon(style, QStyle::SP_FileDialogContentsView)); // 12 calendar
  list.Add(StyleIcon(style, QStyle::SP_FileDialogInfoView));     // 13 progress
  return list;
}

TImageList MakeStatusImages()
{
  TImageList list;
  // From an open application to a finished experiment; the later colours follow the status texts.
  const QColor fills[5] = {QColor(255, 255, 255), QColor(61, 106, 179), QColor(StatusTextColor(2)),
                           QColor(StatusTextColor(3)), QColor(StatusTextColor(4))};
  // An invalid colour becomes light grey instead of dropping the dot, so the three glyphs below
  // stay at 5 to 7.
  for (const QColor& fill : fills)
    list.Add(Dot(fill.isValid() ? fill : QColor(Qt::lightGray), QColor(60, 60, 60)));
  list.Add(Glyph(QColor(30, 130, 50), [](QPainter& p) {
    p.drawLine(8, 3, 8, 13);
    p.drawLine(3, 8, 13, 8);
  }));
  list.Add(Glyph(QColor(40, 90, 180), [](QPainter& p) {
    p.drawLine(4, 12, 12, 4);
    p.drawLine(3, 13, 5, 13);
  }));
  list.Add(Glyph(QColor(200, 40, 40), [](QPainter& p) {
    p.drawLine(4, 4, 12, 12);
    p.drawLine(12, 4, 4, 12);
  }));
  return list;
}

TImageList MakeTrayImages()
{
  TImageList list;
  // Each closure copies its frame number, as the loop variable is gone by the time the picture is
  // drawn.
  for (int frame = 0; frame < 4; ++frame)
    list.Add(LazyIcon([frame] {
      QPixmap pixmap = Canvas();
      QPainter p(&pixmap);
      p.setRenderHint(QPainter::Antialiasing);
      p.setPen(Qt::NoPen);
      p.setBrush(QColor(61, 106, 179));
      p.drawEllipse(QRectF(1, 1, 14, 14));
      p.setBrush(QColor(255, 255, 255));
      // Qt counts pie angles in sixteenths of a degree, anticlockwise from three o'clock; the
      // negative span runs clockwise. Frame 0 starts at 90 degrees and fills twelve to three
      // o'clock, frame 1 starts at 0 and fills three to six, so the white quarter turns clockwise.
      p.drawPie(QRectF(3, 3, 10, 10), (90 - frame * 90) * 16, -90 * 16);
      p.end();
      return QIcon(pixmap);
    }));
  return list;
}

TImageList MakeNavImages()
{
  TImageList list(QSize(24, 24));
  using TDraw = std::function<void(QPainter&)>;
  // Each entry yields two pictures, so entry n lands at 2n and 2n + 1: delete, entry 7, gives 14
  // and 15. The 12 entries fill 0 to 23.
  const std::vector<std::pair<QColor, TDraw>> glyphs = {
      {QColor(40, 90, 180),
       [](QPainter& p) {
         p.drawLine(6, 6, 6, 18);
         Triangle(p, 9, true);
       }}, // first
      {QColor(40, 90, 180),
       [](QPainter& p) {
         // The heads cover x 5 to 11 and 12 to 18, side by side without overlapping.
         Triangle(p, 5, true);
         Triangle(p, 12, true);
       }},                                                               // prior page
      {QColor(40, 90, 180), [](QPainter& p) { Triangle(p, 9, true); }},  // prior
      {QColor(40, 90, 180), [](QPainter& p) { Triangle(p, 9, false); }}, // next
      {QColor(40, 90, 180),
       [](QPainter& p) {
         Triangle(p, 6, false);
         Triangle(p, 13, false);
       }}, // next page
      {QColor(40, 90, 180),
       [](QPainter& p) {
         Triangle(p, 9, false);
         p.drawLine(18, 6, 18, 18);
       }}, // last
      {QColor(30, 130, 50),
       [](QPainter& p) {
         p.drawLine(12, 5, 12, 19);
         p.drawLine(5, 12, 19, 12);
       }},                                                                   // insert
      {QColor(200, 40, 40), [](QPainter& p) { p.drawLine(5, 12, 19, 12); }}, // delete
      {QColor(40, 90, 180),
       [](QPainter& p) {
         p.drawLine(6, 18, 17, 7);
         p.drawLine(5, 19, 9, 19);
       }}, // edit
      {QColor(30, 130, 50),
       [](QPainter& p) {
         p.drawLine(5, 13, 10, 18);
         p.drawLine(10, 18, 19, 6);
       }}, // post
      {QColor(200, 40, 40),
       [](QPainter& p) {
         p.drawLine(6, 6, 18, 18);
         p.drawLine(18, 6, 6, 18);
       }}, // cancel
      {QColor(40, 90, 180),
       [](QPainter& p) { // refresh
         // The arc starts at 30 degrees and runs 280 anticlockwise to 310, leaving a gap on the
         // right. The two lines meet at (18, 9), close to the arc's start, and form the arrow head
         // there.
         p.drawArc(QRectF(5, 5, 14, 14), 30 * 16, 280 * 16);
         p.drawLine(18, 4, 18, 9);
         p.drawLine(18, 9, 13, 9);
       }},
  };
  const auto picture = [](const QColor& c, const TDraw& draw) {
    // Colour and function are copied because glyphs and tools are locals of this function, gone
    // before the first draw.
    return LazyIcon([c, draw] {
      QPixmap pixmap = Canvas(24);
      QPainter p(&pixmap);
      p.setRenderHint(QPainter::Antialiasing);
      p.setPen(QPen(c, 2.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
      // The brush fills the triangles; plain lines and arcs ignore it.
      p.setBrush(c);
      draw(p);
      p.end();
      return QIcon(pixmap);
    });
  };
  // Both forms share one drawing function and differ only in colour, the normal one first.
  for (const auto& [colour, draw] : glyphs)
    for (const QColor& c : {colour, QColor(170, 170, 170)})
      list.Add(picture(c, draw));
  // Pictures 24 to 26, one each: the arrangement page's 批量增加, 批量删除 and 更新进度.
  const std::vector<std::pair<QColor, TDraw>> tools = {
      {QColor(30, 130, 50),
       [](QPainter& p) {
         // The horizontal bars run from 4 to 12 and from 12 to 20, so the two plus signs touch at
         // x 12.
         for (int x : {8, 16}) {
           p.drawLine(x, 7, x, 17);
           p.drawLine(x - 4, 12, x + 4, 12);
         }
       }},
      {QColor(200, 40, 40),
       [](QPainter& p) {
         p.drawLine(4, 9, 20, 9);
         p.drawLine(4, 15, 20, 15);
       }},
      {QColor(40, 90, 180),
       [](QPainter& p) {
         p.drawLine(4, 19, 20, 19);
         p.drawLine(6, 12, 10, 16);
         p.drawLine(10, 16, 18, 5);
       }},
  };
  // These have no greyed form, so their indexes advance by one; another entry in glyphs would move
  // them by two.
  for (const auto& [colour, draw] : tools)
    list.Add(picture(colour, draw));
  return list;
}
