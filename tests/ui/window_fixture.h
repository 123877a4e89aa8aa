// The real main window on the test's display, made fresh for every test,
// with xdg-open replaced by a recorder on the PATH.
//
//   TEST_F(MainWindowTest, Something) {
//     ClickControl(window->supportButton);
//     EXPECT_TRUE(WaitForOuterWidth(853));
//   }
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/gui/toolkit.h"
#include "platform/gui/toolkit_testing.h"
#include "platform/gui/window.h"
#include "fake_opener.h"
#include "test_site.h"
#include "ui/main_window.h"

namespace quorvane {

class MainWindowTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite();
  void SetUp() override;
  void TearDown() override;

  // Waits until the frame's outer width is `width`.
  bool WaitForOuterWidth(int width);
  // Widens the window with the support button and waits for the start page.
  bool ShowLoadedBrowser();
  // Rows of the list, each as its four cells.
  std::vector<std::vector<std::string>> Rows();

  MainWindow* window = nullptr;
  bool closed = false;
};

// The main window searching a loopback site of the test's own, with
// searching enabled as the start page's link enables it.
class SearchingWindowTest : public MainWindowTest {
 protected:
  void SetUp() override;

  TestSite site;
};

}  // namespace quorvane
