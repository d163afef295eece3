// SPDX-License-Identifier: MIT
// Growable arrays and heap text buffers: growth, the read-state failure bits, and the limit of
// 16-bit indexes.
#include "base/containers.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

// An allocation that cannot be satisfied must come back as null here, also under the address
// sanitizer, because the filter records it in its read state.
extern "C" const char* __asan_default_options() { return "allocator_may_return_null=1"; }

namespace {

class Arrays : public ::testing::Test {
 protected:
  void SetUp() override {
    proc = std::make_unique<HtmlProc>();
    std::memset(proc.get(), 0, sizeof(HtmlProc));
  }
  void TearDown() override { VADestroy(&array, proc.get()); }
  HtmlProc* P() { return proc.get(); }
  std::unique_ptr<HtmlProc> proc;
  VArray array{};
};

TEST_F(Arrays, GrowInStepsOfGrowBy) {
  struct Case {
    u32 itemSize;
    u16 growBy;
    int adds;
    u16 capacity;
  };
  for (Case c : {Case{24, 4, 1, 4}, Case{24, 4, 4, 4}, Case{24, 4, 5, 8}, Case{1056, 1, 1, 1},
                 Case{32, 1, 3, 3}}) {
    SCOPED_TRACE(testing::Message() << c.itemSize << " x " << c.adds);
    VACreate(c.itemSize, c.growBy, &array);
    EXPECT_EQ(array.memory, nullptr);  // nothing allocated before the first item
    for (int i = 0; i < c.adds; ++i) {
      u16 index = 0xAAAA;
      auto* item = static_cast<u8*>(VAAddItem(&index, &array, P()));
      ASSERT_NE(item, nullptr);
      EXPECT_EQ(index, i);
      std::memset(item, i + 1, c.itemSize);  // the whole item is writable
    }
    EXPECT_EQ(array.count, c.adds);
    EXPECT_EQ(array.capacity, c.capacity);
    for (int i = 0; i < c.adds; ++i)  // items survive the moves of the block
      EXPECT_EQ(static_cast<u8*>(VAGetItem(static_cast<u16>(i), &array, P()))[c.itemSize - 1],
                i + 1);
    VADestroy(&array, P());
  }
  EXPECT_EQ(proc->readState, 0);
}

TEST_F(Arrays, GetItemOutOfRangeAndAfterDestroyIsNullWithoutAFlag) {
  VACreate(24, 4, &array);
  EXPECT_EQ(VAGetItem(0, &array, P()), nullptr);
  ASSERT_NE(VAAddItem(nullptr, &array, P()), nullptr);
  EXPECT_NE(VAGetItem(0, &array, P()), nullptr);
  EXPECT_EQ(VAGetItem(1, &array, P()), nullptr);
  VADestroy(&array, P());
  EXPECT_EQ(array.itemSize, 24u);
  EXPECT_EQ(array.growBy, 4);
  EXPECT_EQ(VAGetItem(0, &array, P()), nullptr);
  u16 index = 9;
  EXPECT_NE(VAAddItem(&index, &array, P()), nullptr);
  EXPECT_EQ(index, 0);
  EXPECT_EQ(array.capacity, 4);
  EXPECT_EQ(proc->readState, 0);
}

TEST_F(Arrays, UnlockAllDropsTheCachedPointersAndAccessRelocks) {
  VACreate(4, 2, &proc->stylesArray);
  VACreate(4, 1, &proc->TableArray);
  VACreate(4, 1, &proc->typefacesArray);
  VAAddItem(nullptr, &proc->stylesArray, P());
  VAAddItem(nullptr, &proc->TableArray, P());
  VALock(&proc->typefacesArray, P());  // an empty array has nothing to lock and does not fail
  HTMLUnlockAll(P());
  EXPECT_EQ(proc->stylesArray.locked, nullptr);
  EXPECT_EQ(proc->TableArray.locked, nullptr);
  EXPECT_NE(VAGetItem(0, &proc->stylesArray, P()), nullptr);
  EXPECT_EQ(proc->stylesArray.locked, proc->stylesArray.memory);
  VALock(&proc->TableArray, P());
  EXPECT_EQ(proc->TableArray.locked, proc->TableArray.memory);
  EXPECT_EQ(proc->readState, 0);
  VADestroy(&proc->stylesArray, P());
  VADestroy(&proc->TableArray, P());
  VADestroy(&proc->typefacesArray, P());
}

// 0xFFFF is every caller's "none": the last index handed out is 0xFFFE, and the append after it
// fails without a failure bit, so that the caller's fall-back applies and the document goes on.
TEST_F(Arrays, TheIndexFFFFIsNeverHandedOut) {
  for (u16 growBy : {u16{0xFFFF}, u16{4}, u16{0x8000}}) {
    SCOPED_TRACE(growBy);
    VACreate(1, growBy, &array);
    u16 index = 0;
    for (u32 i = 0; i < 0xFFFF; ++i) ASSERT_NE(VAAddItem(&index, &array, P()), nullptr) << i;
    EXPECT_EQ(index, 0xFFFE);
    EXPECT_EQ(array.count, 0xFFFF);
    index = 1;
    EXPECT_EQ(VAAddItem(&index, &array, P()), nullptr);
    EXPECT_EQ(index, 1);
    EXPECT_EQ(array.count, 0xFFFF);
    EXPECT_EQ(proc->readState, 0);
    EXPECT_NE(VAGetItem(0xFFFE, &array, P()), nullptr);
    VADestroy(&array, P());
  }
}

TEST_F(Arrays, AnArrayThatCannotGrowRefusesWithoutAFlag) {
  VACreate(8, 0, &array);
  EXPECT_EQ(VAAddItem(nullptr, &array, P()), nullptr);
  EXPECT_EQ(array.count, 0);
  EXPECT_EQ(proc->readState, 0);
}

TEST_F(Arrays, AllocationFailureSetsTheMemoryBitAndLeavesNoPhantomItem) {
  VACreate(0xFFFFFFFFu, 0xFFFF, &array);  // far beyond any address space
  EXPECT_EQ(VAAddItem(nullptr, &array, P()), nullptr);
  EXPECT_EQ(proc->readState, RS_NO_MEMORY);
  EXPECT_EQ(array.count, 0);
  EXPECT_EQ(VAGetItem(0, &array, P()), nullptr);
}

TEST_F(Arrays, StringsAreZeroFilledAndTheirHandleIsStored) {
  char* handle = nullptr;
  char* text = StringCreate(1024, &handle, P());
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(handle, text);
  for (int i = 0; i < 1024; ++i) ASSERT_EQ(text[i], 0) << i;
  StringDestroy(handle, P());
  EXPECT_EQ(proc->readState, 0);
}

}  // namespace
