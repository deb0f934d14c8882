// kit_text_fuzz.cpp -- Shift-JIS / UTF-8 text conversion of arbitrary bytes.
#include <cstddef>
#include <cstdint>
#include <string>

#include "kit.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string bytes(reinterpret_cast<const char*>(data), size);
  std::string utf8 = kit::ToUtf8(bytes);
  std::string back = kit::ToCp932(utf8);
  kit::ToUtf8(back);
  return 0;
}
