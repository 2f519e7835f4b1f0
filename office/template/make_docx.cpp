// Packs the notice template's XML parts into a .docx at build time:
//   make_docx <output.docx> <source folder> <part>...
// Each part is checked to be well-formed XML before it goes in, so a slip in a
// hand-edited source fails the build instead of a notice. The package's
// content-type part is named "[Content_Types].xml"; its source is kept as
// "Content_Types.xml", since build scripts do not carry brackets well. Every
// entry gets the same fixed time, so the same sources give the same bytes.
#include <cstdio>
#include <ctime>
#include <pugixml.hpp>
#include <string>
#include <zip.h>

namespace {

// 2024-01-01 00:00 UTC.
constexpr time_t FixedTime = 1704067200;

int Fail(zip_t* archive, const std::string& what)
{
  std::fprintf(stderr, "make_docx: %s: %s\n", what.c_str(), archive ? zip_strerror(archive) : "");
  if (archive)
    zip_discard(archive);
  return 1;
}

} // namespace

int main(int argc, char** argv)
{
  if (argc < 4) {
    std::fprintf(stderr, "usage: make_docx <output.docx> <source folder> <part>...\n");
    return 2;
  }
  const std::string output = argv[1];
  const std::string folder = argv[2];
  int code = 0;
  zip_t* archive = zip_open(output.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
  if (archive == nullptr) {
    std::fprintf(stderr, "make_docx: cannot create %s (libzip error %d)\n", output.c_str(), code);
    return 1;
  }
  for (int i = 3; i < argc; ++i) {
    const std::string part = argv[i];
    const std::string source = folder + "/" + part;
    const std::string entry = part == "Content_Types.xml" ? "[Content_Types].xml" : part;
    pugi::xml_document xml;
    const pugi::xml_parse_result parsed = xml.load_file(source.c_str());
    if (!parsed) {
      std::fprintf(stderr, "make_docx: %s: %s at offset %lld\n", source.c_str(), parsed.description(),
                   static_cast<long long>(parsed.offset));
      zip_discard(archive);
      return 1;
    }
    zip_source_t* file = zip_source_file(archive, source.c_str(), 0, -1);
    if (file == nullptr)
      return Fail(archive, source);
    const zip_int64_t index = zip_file_add(archive, entry.c_str(), file, ZIP_FL_ENC_UTF_8);
    if (index < 0) {
      zip_source_free(file);
      return Fail(archive, entry);
    }
    if (zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE, 9) != 0 ||
        zip_file_set_mtime(archive, static_cast<zip_uint64_t>(index), FixedTime, 0) != 0)
      return Fail(archive, entry);
  }
  if (zip_close(archive) != 0)
    return Fail(archive, output);
  return 0;
}
