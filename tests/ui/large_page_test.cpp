// Large result pages in the real window, from a site on 127.0.0.1: a page of
// 100,000 shares gives every row, and a page cut short by the bound on body
// bytes gives the rows of the shares that arrived whole, never the box.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "http/fetch_testing.h"
#include "platform/gui/toolkit_testing.h"
#include "platform/gui/window_testing.h"
#include "test_site.h"
#include "window_fixture.h"

namespace quorvane {

namespace {

const std::string kTarget = "/?q=%6B%77&page=1&by=prev";  // "kw", page 1

std::vector<TestRecord> Records(int count) {
  std::vector<TestRecord> records;
  records.reserve(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    const std::string n = std::to_string(i);
    records.push_back({"合集第" + n + "部分.zip", i % 7 == 0 ? "" : n + " MB", "分享者" + n,
                       "http://pan.quorvane.example/s/1large" + n});
  }
  return records;
}

class LargePageTest : public SearchingWindowTest {
 protected:
  void TearDown() override {
    SetHeldBodyBoundForTesting(0);
    SearchingWindowTest::TearDown();
  }

  void Search() {
    SetControlText(window->keywordEdit, "kw");
    ClickControl(window->searchButton);
  }
  // Every row against the records, cell by cell; stops at the first row
  // that differs.
  void ExpectRows(const std::vector<TestRecord>& records) {
    ASSERT_EQ(ListRowCount(window->resultList), static_cast<int>(records.size()));
    for (int r = 0; r < static_cast<int>(records.size()); ++r) {
      const TestRecord& want = records[static_cast<size_t>(r)];
      const std::vector<std::string> cells = {want.name, want.size.empty() ? "文件夹" : want.size, want.sharer,
                                              want.link};
      for (int c = 0; c < 4; ++c) {
        ASSERT_EQ(ListCellText(window->resultList, r, c), cells[static_cast<size_t>(c)]) << "row " << r;
      }
    }
  }
  bool StaysWithoutBox() { return !PumpUntil([&] { return !OpenMessageBoxes().empty(); }, 500); }
};

TEST_F(LargePageTest, AHundredThousandSharesAllBecomeRows) {
#if defined(__SANITIZE_THREAD__)
  // Threads meet here as on the page cut short below, only 100,000 times
  // over, which under ThreadSanitizer takes longer than any bound we set.
  GTEST_SKIP() << "the threads of a run are checked on the smaller page";
#endif
  const std::vector<TestRecord> records = Records(100000);
  const std::string page = ResultPage(records);
  ASSERT_GT(page.size(), 24u << 20);  // three times the longest body once kept
  site.Serve(kTarget, page);
  Search();
  // The bound guards against a hang; how fast the rows come is measured by
  // bench_ui's BM_LargePageRows.
  ASSERT_TRUE(PumpUntil(
      [&] { return ListRowCount(window->resultList) == 100000 || !OpenMessageBoxes().empty(); }, 240000));
  EXPECT_TRUE(OpenMessageBoxes().empty());
  ExpectRows(records);
  EXPECT_TRUE(StaysWithoutBox());
}

// The process's room for bodies is made smaller than the page: the fetch
// stops there, in the middle of an entry and before the listing's end.
TEST_F(LargePageTest, APageCutShortShowsTheSharesThatArrivedWhole) {
  constexpr int kRoom = 4 * 64 * 1024;
  const std::vector<TestRecord> records = Records(3000);
  const std::string page = ResultPage(records);
  ASSERT_GT(page.size(), 2u * kRoom);
  // The shares whose entry, its closing carriage return included, lies in
  // the bytes that arrive.
  const std::string arrived = page.substr(0, kRoom);
  size_t whole = 0;
  for (size_t at = arrived.find("</div></div>\r"); at != std::string::npos;
       at = arrived.find("</div></div>\r", at + 1)) {
    ++whole;
  }
  ASSERT_GT(whole, 100u);
  ASSERT_LT(whole, records.size());
  SetHeldBodyBoundForTesting(kRoom);
  site.Serve(kTarget, page);
  Search();
  ASSERT_TRUE(PumpUntil([&] {
    return ListRowCount(window->resultList) == static_cast<int>(whole) || !OpenMessageBoxes().empty();
  }));
  EXPECT_TRUE(OpenMessageBoxes().empty());
  ExpectRows(std::vector<TestRecord>(records.begin(), records.begin() + static_cast<long>(whole)));
  EXPECT_TRUE(StaysWithoutBox());
  EXPECT_EQ(ListRowCount(window->resultList), static_cast<int>(whole));
}

}  // namespace

}  // namespace quorvane
