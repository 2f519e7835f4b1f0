// libFuzzer harness over the request parameters' decoder and the GBK check
// every decoded value goes through: no input may crash it, read out of
// bounds or take time beyond its length, and a value said to have a GBK form
// converts without a "?" of its own making.
#include "EscapeDecoder.h"
#include "GbkCodec.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
  TRequestParams params;
  params.AddEncoded(QByteArrayView(reinterpret_cast<const char*>(data), qsizetype(size)));
  for (const TRequestParams::TParam& p : params.Items()) {
    const QByteArray gbk = Gbk::Encode(p.Value);
    if (gbk.size() != Gbk::Length(p.Value))
      std::abort();
    if (p.Legal && gbk.count('?') != p.Value.count(QLatin1Char('?')))
      std::abort();
    if (Gbk::Length(Gbk::Left(p.Value, 20)) > 20)
      std::abort();
    EscapeDecoder::HasControlCharacter(p.Name);
  }
  return 0;
}
