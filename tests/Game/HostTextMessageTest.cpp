// A scenario file that cannot be opened from a data folder with a Japanese
// name: the notice shows the path with its UTF-8 bytes, the rest converted.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "Game/AppGlobals.h"
#include "Game/Scenario/StoryCursor.h"
#include "Platform/Text.h"
#include "support/LogSinks.h"
#include "support/TempDir.h"

namespace {

std::string g_notice;
u32 TakeNotice(const char* message) {
  g_notice = message;
  return 0;
}

TEST(HostTextMessageTest, ABrokenScenarioPathStaysUtf8) {
  testsupport::TempDir dir;
  const std::string folder = dir / reinterpret_cast<const char*>(u8"ソフト");
  std::snprintf(DataFolder(), kFolderBufferSize, "%s/", folder.c_str());
  g_notice.clear();
  {
    testsupport::ScopedNotifySink sink(TakeNotice);
    EXPECT_FALSE(OpenScenarioFile(3));
  }
  const std::string shown = plat::Cp932ToUtf8(g_notice.c_str());
  EXPECT_EQ(shown.rfind("broken : " + folder + "/", 0), 0u) << shown;
}

}  // namespace
