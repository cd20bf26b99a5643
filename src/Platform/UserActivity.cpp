/*
 * Passes activity reports and the keep-awake request to the System's driver, and records them in
 * its state for reading back. Reporting and setting need a System; the getters return false, 0 or
 * an empty list without one.
 */
#include "Platform/UserActivity.h"

#include "Platform/SystemState.h"

namespace plat {
namespace {

class RecordingActivity final : public UserActivityDriver {
 public:
  void Report() override {}
};

}  // namespace

std::unique_ptr<UserActivityDriver> MakeRecordingUserActivityDriver() { return std::make_unique<RecordingActivity>(); }

void ReportUserActivity() {
  System& sys = Sys();
  // Bounded: a long session keeps only the recent reports.
  std::vector<uint32_t>& reports = sys.Internal().activityReports;
  // At 4096 entries the older half goes, leaving 2049 after the push. Dropping many at once keeps
  // the shifting rare.
  if (reports.size() >= 4096) reports.erase(reports.begin(), reports.begin() + 2048);
  reports.push_back(sys.Clock().Now());
  sys.Activity().Report();
}

void SetExecutionState(bool displayRequired) {
  System& sys = Sys();
  sys.Internal().displayRequired = displayRequired;
  ++sys.Internal().executionStateCount;
  sys.Activity().KeepAwake(displayRequired);
}

bool IsDisplayRequired() { return HasSystem() && Sys().Internal().displayRequired; }

uint32_t GetExecutionStateCount() { return HasSystem() ? Sys().Internal().executionStateCount : 0; }

std::vector<uint32_t> GetUserActivityReports() { return HasSystem() ? Sys().Internal().activityReports : std::vector<uint32_t>{}; }

}  // namespace plat
