// SPDX-License-Identifier: MIT
// The tables of the single-byte sets the host decodes (data/host_set_tables.inc, generated).
#include "input/host_sets.h"

#include "charsets.h"

namespace {

#include "data/host_set_tables.inc"

const HostSetTable* TableOf(u16 set) {
  for (const HostSetTable& t : kHostSetTables) {
    if (t.set == set) return &t;
  }
  return nullptr;
}

}  // namespace

bool HostSetKnown(u16 set) { return TableOf(set) != nullptr; }

u32 HostSetCharacter(u16 set, u8 byte) {
  if (byte < 0x80) return byte;
  const HostSetTable* t = TableOf(set);
  return t != nullptr ? t->chars[byte - 0x80] : 0;
}

i32 HostSetByte(u16 set, u32 ch) {
  if (ch < 0x80) return static_cast<i32>(ch);
  const HostSetTable* t = TableOf(set);
  if (t == nullptr || ch == 0) return -1;
  for (int i = 0; i < 128; ++i) {
    if (t->chars[i] == ch) return 0x80 + i;
  }
  return -1;
}
