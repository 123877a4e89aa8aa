// The search run, from a keyword and a page number to rows of the list.
#include "search/search_run.h"

#include "http/fetch.h"
#include "platform/core/heap.h"
#include "platform/core/message_box.h"
#include "search/query.h"
#include "search/scrape.h"
#include "text/byte_set.h"
#include "text/number.h"
#include "text/text_array.h"
#include "text/text_ops.h"

using quorvane::SearchView;

constexpr char kEmptyResultTitle[] = "信息：";

Text EmptyResultMessage() {
  return ConcatTexts(Text("你的搜索涉及敏感词汇，如需搜索请购买VIP版本"), "\r\n",
                     "联系作者：quorvane@quorvane.example");
}

void SearchWorker(Text keyword, int page, const SearchView& view) {
  const quorvane::HeapWork work;
  // Label, button and clearing come before the fetch, so they show at once.
  view.setPageLabelCaption(NumberToText(page));
  view.setPrevPageButtonEnabled(page != 1);
  if (view.clearPageCheckChecked()) view.deleteAllResultRows();

  const Text url = BuildQueryUrl(keyword, page);
  TextArray entries;
  {
    // The page is scraped where it was read, as the text up to its first
    // zero byte, and it goes, with its share of the room for pages, as soon
    // as the entries are cut out: a large page is neither copied nor held
    // while its rows go in or a box is open.
    BodyHold hold;
    const ByteSet body =
        FetchPage(url, 0, {}, nullptr, nullptr, nullptr, nullptr, false, nullptr, std::nullopt, nullptr, &hold);
    // A page cut short by a bound still gives the entries that arrived whole.
    entries = ExtractResultEntries(ByteSetTextView(body), hold.cutShort);
  }
  const int count = TextArrayCount(entries);
  for (int i = 1; i <= count; ++i) {
    ResultRecord record = ParseResultEntry(TextArrayAt(entries, i));
    view.appendResultRow(record.name, record.size, record.sharer, record.link);
  }
  if (count == 0) MessageBoxA(nullptr, EmptyResultMessage().c_str(), kEmptyResultTitle, MB_OK);
}
