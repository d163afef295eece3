// Character-set names (meta declarations) and the host's codes for the filter's codes.
#include "input/charset_names.h"

#include <charsets.h>

#include "data/html_tables.h"
#include "base/name_lookup.h"

u16 QueryCharsetTable(const char* name) {
  if (name == nullptr) return CS_UNICODE;
  int i = FindSortedName(
      name, CHARSET_COUNT, [](int k) { return HtmlInit.charsets[k].name; },
      [](const char* a, const char* b) { return CompareFolded(a, b); });
  return i < 0 ? CS_UNICODE : HtmlInit.charsets[i].code;
}

u32 MapCSToSO(u16 code) {
  if (code & 0x1000) return SO_CS_UNICODE;
  switch (code) {
    case CS_EUC_JP:
    case CS_SHIFT_JIS:
    case CS_JIS_X0208:
      return SO_CS_SHIFT_JIS;
    case CS_BIG5:
      return SO_CS_BIG5;
    case CS_GB2312:
      return SO_CS_GB2312;
    case CS_KSC5601:
      return SO_CS_KSC5601;
    case CS_ISO2022_KR:
    case CS_ISO2022_KR_ALT:
      return SO_CS_ISO2022_KR;
    case CS_ISO2022_JP:
      return SO_CS_ISO2022_JP;
    case CS_CP1250:
      return SO_CS_CP1250;
    case CS_CP1251:
      return SO_CS_CP1251;
    case CS_KOI8_R:
      return SO_CS_KOI8_R;
    case CS_MAC_ROMAN:
      return SO_CS_MAC_ROMAN;
    case CS_MAC_TURKISH:
      return SO_CS_MAC_TURKISH;
    case CS_THAI:
      return SO_CS_THAI;
    default:
      break;
  }
  if (code >= CS_ISO8859_1 && code <= CS_ISO8859_9)
    return SO_CS_ISO8859_BASE + (code - (CS_ISO8859_1 - 1));
  if (code >= CS_CP1253 && code <= CS_CP1257)
    return SO_CS_CP1253 + 0x10000u * static_cast<u32>(code - CS_CP1253);
  if (code >= 0x8020 && code <= 0x8025)
    return SO_CS_MAC_BASE + 0x10000u * static_cast<u32>(code - 0x8020);
  return SO_CS_UNICODE;
}
