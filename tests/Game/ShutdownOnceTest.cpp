// Close requests that keep arriving while the program shuts down (a second
// SIGTERM, a SIGINT after it) find the shut-down done: it runs once.
#include <gtest/gtest.h>

#include "Game/AppInit.h"
#include "Game/MainWindow.h"
#include "LibApp/Log.h"
#include "LibApp/LogFormat.h"
#include "Platform/MessageQueue.h"
#include "support/LogReader.h"
#include "support/TempDir.h"

namespace {

int ExitDumps(const std::string& path) {
  testsupport::LogContents log;
  std::string error;
  EXPECT_TRUE(testsupport::ReadLogFile(path, log, &error)) << error;
  int dumps = 0;
  for (const auto& r : log.records) dumps += r.isDump && r.kind == kLogDumpExit;
  return dumps;
}

TEST(ShutdownOnce, RepeatedCloseRequestsShutDownOnce) {
  testsupport::TempDir dir;
  const std::string path = dir / "Kelmar.log";
  WireProgramPeers();
  ASSERT_TRUE(LogOpen(path.c_str()));
  // Signals arrive as window-less close requests; the program has no window here.
  for (int i = 0; i < 4; ++i) DispatchMainWindowMessage(plat::Message{nullptr, plat::WM_CLOSE, 0, 0});
  ShutdownApplication(nullptr);
  LogClose();
  EXPECT_EQ(ExitDumps(path), 1);
}

}  // namespace
