/*
 * Checks the order in which queued messages come out, how termination signals turn into a close
 * request, and when the two waits return; a last test covers the XDG folder lookups. The queue is
 * shared by the whole process, so each queue test resets it before doing anything else.
 */
#include "Platform/MessageQueue.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <thread>

#include "Platform/Env.h"
#include "support/TempDir.h"

namespace {

TEST(MessageQueue, PostedMessagesComeInOrderAndQuitLast) {
  plat::ResetMessageQueue();
  plat::PostMessage(nullptr, plat::WM_APP + 1, 10, -1);
  // Posted between the two messages but taken out after both, with the exit code 3 in wParam.
  plat::PostQuitMessage(3);
  plat::PostMessage(nullptr, plat::WM_APP + 2, 20, -2);
  plat::Message m;
  ASSERT_TRUE(plat::PeekMessage(m));
  EXPECT_EQ(m.message, plat::WM_APP + 1);
  EXPECT_EQ(m.wParam, 10u);
  EXPECT_EQ(m.lParam, -1);
  ASSERT_TRUE(plat::PeekMessage(m));
  EXPECT_EQ(m.message, plat::WM_APP + 2);
  ASSERT_TRUE(plat::PeekMessage(m));
  EXPECT_EQ(m.message, plat::WM_QUIT);
  EXPECT_EQ(m.wParam, 3u);
  EXPECT_FALSE(plat::PeekMessage(m));
}

TEST(MessageQueue, TerminationSignalsBecomeOneCloseRequest) {
  plat::ResetMessageQueue();
  // This has to come before the raises: the default action of either signal would end the test
  // process.
  plat::InstallCloseSignals();
  ::raise(SIGTERM);
  ::raise(SIGINT);
  plat::WaitMessage();  // returns at once: a close request is waiting
  plat::Message m;
  ASSERT_TRUE(plat::PeekMessage(m));
  EXPECT_EQ(m.message, plat::WM_CLOSE);
  EXPECT_EQ(m.window, nullptr);
  EXPECT_FALSE(plat::PeekMessage(m));
}

TEST(MessageQueue, WaitWakesForAPostFromAnotherThread) {
  plat::ResetMessageQueue();
  // The delay lets the main thread reach its wait first, so that the post has to wake it.
  std::thread poster([] {
    ::usleep(50 * 1000);
    plat::PostMessage(nullptr, plat::WM_APP, 0, 0);
  });
  plat::WaitMessage();
  poster.join();
  plat::Message m;
  ASSERT_TRUE(plat::PeekMessage(m));
  EXPECT_EQ(m.message, plat::WM_APP);
}

TEST(MessageQueue, TimedWaitReturnsWithoutMessages) {
  plat::ResetMessageQueue();
  plat::WaitMessageTimeout(20);
  plat::Message m;
  EXPECT_FALSE(plat::PeekMessage(m));
}

TEST(Env, XdgFoldersAndTheirDefaults) {
  testsupport::ScopedEnv env;
  env.Set("HOME", "/home/someone");
  env.Set("XDG_DATA_HOME", "/data/here/");
  env.Set("XDG_CONFIG_HOME", "relative/ignored");
  // The empty and the relative entry are dropped, and trailing slashes are cut.
  env.Set("XDG_CONFIG_DIRS", "/etc/one::relative:/etc/two/");
  EXPECT_EQ(plat::GetAppDataFolder(), "/data/here");
  EXPECT_EQ(plat::GetConfigHome(), "/home/someone/.config");
  EXPECT_EQ(plat::GetConfigDirs(), (std::vector<std::string>{"/etc/one", "/etc/two"}));
  env.Unset("XDG_DATA_HOME");
  env.Unset("XDG_CONFIG_DIRS");
  EXPECT_EQ(plat::GetAppDataFolder(), "/home/someone/.local/share");
  EXPECT_EQ(plat::GetConfigDirs(), (std::vector<std::string>{"/etc/xdg"}));
}

}  // namespace
