// The test site: the search site's pages on the loopback server.
#include "test_site.h"

namespace quorvane {

void TestSite::Serve(const std::string& target, const std::string& body) {
  // Answer reads both maps under this same mutex, so a test can add pages while connections are
  // being answered.
  std::lock_guard lock(mutex_);
  pages_[target] = body;
}

void TestSite::Drip(const std::string& target, int gapMs) {
  std::lock_guard lock(mutex_);
  dripGapMs_[target] = gapMs;
}

std::vector<std::string> TestSite::Requests() const {
  std::vector<std::string> targets;
  // The server records whole requests; only each one's target is kept, so tests compare paths such
  // as "/?q=%61&page=1&by=prev".
  for (const std::string& request : server_.Requests()) targets.push_back(RequestTarget(request));
  return targets;
}

void TestSite::Answer(Connection& connection) {
  const std::optional<std::string> request = connection.ReadRequest();
  if (!request) return;
  const std::string target = RequestTarget(*request);
  // A held target waits here until Release; if this returns false, no response is sent.
  if (!connection.WaitWhileHeld(target)) return;
  std::string body;
  int gapMs = 0;
  {
    // The page and gap are copied under the lock and sent after it, so a slow drip never blocks
    // Serve or Drip.
    std::lock_guard lock(mutex_);
    auto page = pages_.find(target);
    if (page != pages_.end()) body = page->second;
    auto drip = dripGapMs_.find(target);
    if (drip != dripGapMs_.end()) gapMs = drip->second;
  }
  // A target without a page gets an empty body; "abc" would give Content-Length: 3.
  const std::string response = "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=gbk\r\nContent-Length: " +
                               std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
  if (gapMs > 0) {
    connection.Drip(response, gapMs);
  } else {
    connection.Send(response);
  }
}

void PointSearchSiteAt(const TestSite& site) { RouteToLoopback("so.quorvane.example:80", site.Port()); }

}  // namespace quorvane
