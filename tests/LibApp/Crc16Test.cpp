/*
 * Pins Crc16 to its check value and shows that a sum can continue across calls.
 */
#include "LibApp/Crc16.h"

#include <gtest/gtest.h>

TEST(Crc16, CheckValueAndResidue) {
  const char digits[] = "123456789";
  EXPECT_EQ(Crc16(digits, 9, nullptr), 0x31C3);
  // Appending the sum high byte first brings the result to 0.
  const unsigned char withCrc[] = {'1', '2', '3', '4', '5', '6', '7', '8', '9', 0x31, 0xC3};
  EXPECT_EQ(Crc16(withCrc, sizeof withCrc, nullptr), 0);
  u16 running = 0;
  Crc16(digits, 4, &running);
  Crc16(digits + 4, 5, &running);
  EXPECT_EQ(running, 0x31C3);
  u16 start = 0x1234;
  EXPECT_EQ(Crc16(digits, 0, &start), 0x1234);
}
