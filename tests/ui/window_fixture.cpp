// The window fixture.
#include "window_fixture.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include "platform/gui/window_testing.h"
#include "search/query.h"

namespace quorvane {

#if defined(__SANITIZE_ADDRESS__)
namespace {

// The sanitizer build's leak check runs once the tests are done, not at
// exit. The browser box's module, loaded at run time, needs the sanitizer's
// runtime, and so moves that runtime's own check at exit after the graphics
// libraries have torn down their state: blocks still held by that state
// would then be reported as leaks.
class LeakCheckWhenDone : public ::testing::Environment {
 public:
  void TearDown() override { __lsan_do_leak_check(); }
};

[[maybe_unused]] ::testing::Environment* const leakCheck =
    ::testing::AddGlobalTestEnvironment(new LeakCheckWhenDone);

}  // namespace
#endif

void MainWindowTest::SetUpTestSuite() { InstallFakeOpener(); }

void MainWindowTest::SetUp() {
  if (!ToolkitInit()) GTEST_SKIP() << "no display: run the window tests under xvfb-run";
  searchKeyword = Text();
  currentPage = 0;
  ForgetOpenedLinks();
  window = CreateMainWindow([this] { closed = true; });
  ASSERT_TRUE(PumpUntil([&] { return FrameShown(window->frame); }));
}

void MainWindowTest::TearDown() {
  if (window == nullptr) return;
  for (const auto& box : OpenMessageBoxes()) CloseMessageBox(box.title);
  DestroyMainWindow();
  PumpWindowEvents();
}

void SearchingWindowTest::SetUp() {
  MainWindowTest::SetUp();
  if (IsSkipped() || HasFatalFailure()) return;
  PointSearchSiteAt(site);
  SetControlEnabled(window->searchButton, true);
}

bool MainWindowTest::WaitForOuterWidth(int width) {
  return PumpUntil([&] {
    int w = 0;
    int h = 0;
    FrameOuterSize(window->frame, w, h);
    return w == width && h == kWindowHeight;
  });
}

bool MainWindowTest::ShowLoadedBrowser() {
  ClickControl(window->supportButton);
  return WaitForOuterWidth(kWideWidth) && PumpUntil([&] { return WebViewLoaded(window->promoBrowser); }, 30000);
}

std::vector<std::vector<std::string>> MainWindowTest::Rows() {
  std::vector<std::vector<std::string>> rows;
  for (int r = 0; r < ListRowCount(window->resultList); ++r) {
    std::vector<std::string> row;
    for (int c = 0; c < 4; ++c) row.push_back(ListCellText(window->resultList, r, c));
    rows.push_back(row);
  }
  return rows;
}

}  // namespace quorvane
