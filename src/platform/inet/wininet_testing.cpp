// Test-only control of the internet stand-in.
#include "platform/inet/wininet_testing.h"

#include "platform/inet/wininet_internal.h"

namespace quorvane {

// Stores new time-outs in the shared atomics. Configure reads the connect and whole-request limits
// as a request is sent, and Step reads the receive limit on each round.
void InternetSetTimeoutsForTesting(long connectMilliseconds, long receiveMilliseconds, long wholeMilliseconds) {
  wininet_internal::connectTimeoutMs.store(connectMilliseconds);
  wininet_internal::receiveTimeoutMs.store(receiveMilliseconds);
  wininet_internal::wholeRequestMs.store(wholeMilliseconds);
}

}  // namespace quorvane
