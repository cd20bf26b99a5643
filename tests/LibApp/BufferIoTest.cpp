/*
 * Checks the cursor-based buffer reads and writes: a success moves the cursor, lowers the optional
 * byte count and folds the bytes into a running CRC, while a failed single transfer changes none
 * of the three. Two tables run single transfers, one row per outcome. The last test chains items
 * through the list calls, where the progress made before a failing item stays in place, then
 * scrambles a buffer twice to get it back. Crc16 is the reference for the expected sums.
 */
#include "LibApp/BufferIo.h"

#include <gtest/gtest.h>

#include <cstring>

#include "LibApp/Crc16.h"
#include "support/TraceCapture.h"

namespace {

TEST(BufferIoTest, WriteTable) {
  struct Case {
    const char* what;
    bool nullCursor;
    bool nullSrc;
    bool withRoom;
    u32 room;
    u32 size;
    bool ok;
  };
  const Case cases[] = {
      {"room exactly enough", false, false, true, 4, 4, true},
      {"no room given", false, false, false, 0, 4, true},
      {"too little room", false, false, true, 3, 4, false},
      {"null cursor", true, false, true, 8, 4, false},
      {"null source", false, true, true, 8, 4, false},
      {"nothing to write", false, false, true, 0, 0, true},
  };
  const u8 src[4] = {1, 2, 3, 4};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    u8 image[8] = {};
    u8* cursor = image;
    u32 room = c.room;
    // A nonzero start shows that the CRC continues from the caller's value; the row that writes
    // nothing must hand back 0x1234.
    u16 crc = 0x1234;
    // A null count turns the bounds check off and leaves the space to the caller: the row with no
    // room given writes 4 bytes although its room field is 0.
    bool ok = BufferWrite(c.nullCursor ? nullptr : &cursor, c.withRoom ? &room : nullptr, c.nullSrc ? nullptr : src,
                          c.size, &crc);
    EXPECT_EQ(ok, c.ok);
    if (ok) {
      EXPECT_EQ(cursor, image + c.size);
      if (c.withRoom) { EXPECT_EQ(room, c.room - c.size); }
      EXPECT_EQ(std::memcmp(image, src, c.size), 0);
      u16 want = 0x1234;
      Crc16(src, c.size, &want);
      EXPECT_EQ(crc, want);
    } else {
      EXPECT_EQ(cursor, image);
      EXPECT_EQ(room, c.room);
      EXPECT_EQ(crc, 0x1234);
    }
  }
}

TEST(BufferIoTest, ReadTable) {
  struct Case {
    const char* what;
    bool nullCursor;
    bool nullDst;
    bool withRemaining;
    u32 remaining;
    u32 size;
    bool ok;
  };
  const Case cases[] = {
      {"exactly enough", false, false, true, 8, 8, true},
      {"short read", false, false, true, 4, 8, false},
      {"no count given", false, false, false, 0, 6, true},
      {"null cursor", true, false, true, 8, 4, false},
      {"null destination", false, true, true, 8, 4, false},
  };
  const u8 image[8] = {9, 8, 7, 6, 5, 4, 3, 2};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fixture::TraceCapture traces;
    const u8* cursor = image;
    u32 remaining = c.remaining;
    u8 dst[8] = {};
    u16 crc = 0;
    bool ok = BufferRead(c.nullCursor ? nullptr : &cursor, c.withRemaining ? &remaining : nullptr,
                         c.nullDst ? nullptr : dst, c.size, &crc);
    EXPECT_EQ(ok, c.ok);
    if (ok) {
      EXPECT_EQ(cursor, image + c.size);
      if (c.withRemaining) { EXPECT_EQ(remaining, c.remaining - c.size); }
      EXPECT_EQ(std::memcmp(dst, image, c.size), 0);
      EXPECT_EQ(crc, Crc16(image, c.size, nullptr));
      EXPECT_FALSE(traces.Contains(u8"error."));
    } else {
      // A failed read leaves the cursor and the count and traces.
      EXPECT_EQ(cursor, image);
      EXPECT_EQ(remaining, c.remaining);
      EXPECT_EQ(crc, 0);
      EXPECT_TRUE(traces.Contains(u8"error."));
    }
  }
}

TEST(BufferIoTest, ListsStopAtTheFirstFailureAndXorRoundTrips) {
  u32 a = 0x11223344;
  u16 b = 0x5566;
  u8 c[3] = {7, 8, 9};
  BufferItem items[] = {{&a, 4}, {&b, 2}, {c, 3}};
  u8 image[9];
  u8* w = image;
  u32 room = sizeof image;
  u16 wcrc = 0;
  ASSERT_TRUE(BufferWriteList(items, 3, &w, &room, &wcrc));
  EXPECT_EQ(room, 0u);
  // The items of 4, 2 and 3 bytes lie back to back, so their running CRC equals one pass over all
  // 9.
  EXPECT_EQ(wcrc, Crc16(image, 9, nullptr));
  u8* again = image;
  u32 none = 0;
  EXPECT_TRUE(BufferWriteList(items, 0, &again, &none, nullptr));

  u32 ra = 0;
  u16 rb = 0;
  u8 rc[3] = {};
  BufferItem back[] = {{&ra, 4}, {&rb, 2}, {rc, 3}};
  const u8* r = image;
  u32 remaining = 7;  // the last item does not fit
  // The first two items take 6 of the 7 bytes, leaving 1 for an item of 3. Nothing is rolled back,
  // so ra and rb keep what was read.
  EXPECT_FALSE(BufferReadList(back, 3, &r, &remaining, nullptr));
  EXPECT_EQ(ra, a);
  EXPECT_EQ(rb, b);
  EXPECT_EQ(r, image + 6);
  EXPECT_EQ(remaining, 1u);

  u8 data[5] = {0, 1, 0x5A, 0xFF, 0x80};
  const u8 original[5] = {0, 1, 0x5A, 0xFF, 0x80};
  XorBuffer(data, 5);
  EXPECT_NE(std::memcmp(data, original, 5), 0);
  // Zero XORed with the key gives the key itself.
  EXPECT_EQ(data[0], kSaveScrambleByte);
  XorBuffer(data, 5);
  EXPECT_EQ(std::memcmp(data, original, 5), 0);
}

}  // namespace
