// The recording xdg-open.
#include "fake_opener.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

#include "platform/gui/toolkit_testing.h"

namespace quorvane {

namespace {

// The path lives in a function-local static, so it is valid before any other use; while it is
// empty the opener is not installed, which is how InstallFakeOpener knows to run only once.
std::string& LogPath() {
  static std::string path;
  return path;
}

std::string& BinDir() {
  static std::string dir;
  return dir;
}

// Runs at exit; the log and the script go before the directory because rmdir removes only an empty
// directory.
void RemoveFakeOpener() {
  unlink(LogPath().c_str());
  unlink((BinDir() + "/xdg-open").c_str());
  rmdir(BinDir().c_str());
}

}  // namespace

void InstallFakeOpener() {
  if (!LogPath().empty()) return;
  char dir[] = "/tmp/quorvane-opener-XXXXXX";
  if (mkdtemp(dir) == nullptr) return;
  std::string bin = dir;
  BinDir() = bin;
  LogPath() = bin + "/opened.log";
  std::atexit(RemoveFakeOpener);
  {
    std::ofstream script(bin + "/xdg-open");
    // Each call appends one line holding all its arguments joined by spaces; the log path is
    // single-quoted in the script.
    script << "#!/bin/sh\nprintf '%s\\n' \"$*\" >> '" << LogPath() << "'\n";
  }
  chmod((bin + "/xdg-open").c_str(), 0755);
  const char* path = getenv("PATH");
  // With the directory first on PATH, this xdg-open is found before any other; an unset PATH falls
  // back to /usr/bin:/bin.
  setenv("PATH", (bin + ":" + (path != nullptr ? path : "/usr/bin:/bin")).c_str(), 1);
}

std::vector<std::string> OpenedLinks() {
  std::vector<std::string> links;
  std::ifstream log(LogPath());
  for (std::string line; std::getline(log, line);) links.push_back(line);
  return links;
}

std::vector<std::string> WaitForOpenedLinks(size_t count) {
  PumpUntil([&] { return OpenedLinks().size() >= count; });
  return OpenedLinks();
}

// With the log gone, OpenedLinks reads nothing and returns an empty list until the next call's
// append creates the file again.
void ForgetOpenedLinks() { unlink(LogPath().c_str()); }

}  // namespace quorvane
