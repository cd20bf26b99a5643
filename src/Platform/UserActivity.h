// The player is using the program through a device the desktop does not
// watch (a game pad): a report keeps the screen saver and power saving from
// starting, as a key press would. The desktop resets the X screen saver's
// timer; every System keeps the time of each report, which tests read back.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

namespace plat {

class UserActivityDriver {
 public:
  virtual ~UserActivityDriver() = default;
  virtual void Report() = 0;
  // The program asks to stay in use from now on; with displayRequired the
  // screen saver and the display's power saving are held off as well.
  virtual void KeepAwake(bool displayRequired) { (void)displayRequired; }
};

// The driver of a System without a desktop: the report is only recorded.
std::unique_ptr<UserActivityDriver> MakeRecordingUserActivityDriver();

void ReportUserActivity();
// The clock's reading at each report so far.
std::vector<uint32_t> GetUserActivityReports();

// The execution state kept until the next call: continuous, plus the display
// required when asked. Tests read back the last state and the number of calls.
void SetExecutionState(bool displayRequired);
bool IsDisplayRequired();
uint32_t GetExecutionStateCount();

}  // namespace plat
