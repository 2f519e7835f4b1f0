/*
 * Reads a JPEG or bitmap file into a QImage, answering an empty text on success and otherwise the
 * reason. LoadPicture chooses the decoder by the extension alone and reads the whole file into
 * memory; bitmaps go to Qt, JPEGs to DecodeJpeg. libjpeg reports fatal errors through
 * JpegErrorExit, which jumps back into DecodeJpeg.
 */
#include "PictureLoader.h"

#include <QFile>
#include <QFileInfo>

#include <csetjmp>
#include <cstdio>
#include <jpeglib.h>

namespace {

struct TJpegError {
  // Has to stay the first member: JpegErrorExit casts libjpeg's pointer to it back to the whole
  // struct.
  jpeg_error_mgr manager;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};

void JpegErrorExit(j_common_ptr info)
{
  auto* error = reinterpret_cast<TJpegError*>(info->err);
  info->err->format_message(info, error->message);
  // libjpeg's own handler would end the process, and this one must not return.
  std::longjmp(error->jump, 1);
}

// Decodes into a buffer the caller owns; only plain data lives between setjmp
// and a possible longjmp.
QString DecodeJpeg(const QByteArray& bytes, QImage& picture)
{
  // Zeroed so that jpeg_destroy_decompress finds nothing to free if creating the decoder already
  // fails.
  jpeg_decompress_struct info{};
  TJpegError error{};
  info.err = jpeg_std_error(&error.manager);
  error.manager.error_exit = JpegErrorExit;
  error.message[0] = 0;
  QImage* image = &picture;
  if (setjmp(error.jump)) {
    jpeg_destroy_decompress(&info);
    *image = QImage();
    return QString::fromLocal8Bit(error.message);
  }
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(bytes.constData()),
               static_cast<unsigned long>(bytes.size()));
  jpeg_read_header(&info, TRUE);
  // Set after the header is read, which chooses a default, and before decoding starts; RGB matches
  // the three bytes a pixel has in Format_RGB888.
  info.out_color_space = JCS_RGB;
  jpeg_start_decompress(&info);
  *image = QImage(int(info.output_width), int(info.output_height), QImage::Format_RGB888);
  if (image->isNull()) {
    jpeg_destroy_decompress(&info);
    return QStringLiteral("图片太大");
  }
  while (info.output_scanline < info.output_height) {
    // Asked for row by row because QImage pads rows to four bytes: 5 pixels need 15 bytes but take
    // 16.
    JSAMPROW row = image->scanLine(int(info.output_scanline));
    jpeg_read_scanlines(&info, &row, 1);
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  return QString();
}

} // namespace

QString LoadPicture(const QString& FileName, QImage& Picture)
{
  Picture = QImage();
  const QString suffix = QFileInfo(FileName).suffix().toLower();
  const bool jpeg = suffix == QLatin1String("jpg") || suffix == QLatin1String("jpeg") || suffix == QLatin1String("jpe");
  const bool bitmap = suffix == QLatin1String("bmp");
  if (!jpeg && !bitmap)
    return QStringLiteral("未知的图片文件扩展名 (.%1)").arg(suffix);
  QFile file(FileName);
  if (!file.open(QIODevice::ReadOnly))
    return QStringLiteral("无法打开文件 \"%1\"").arg(FileName);
  const QByteArray bytes = file.readAll();
  if (jpeg)
    return DecodeJpeg(bytes, Picture);
  if (!Picture.loadFromData(bytes, "BMP"))
    return QStringLiteral("位图文件无效");
  return QString();
}
