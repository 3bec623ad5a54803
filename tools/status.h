// The tool's exit statuses and its own errors.
#pragma once

#include <stdexcept>
#include <string>

namespace vostrel::tool {

// The documented exit statuses.
enum class Exit : int {
    kSuccess = 0,
    kMismatch = 1,    // verify: the answer is wrong; digest --check: a digest did not match
    kFileFailed = 1,  // digest: a file could not be read (the others were still digested)
    kUsage = 2,       // a usage error, or input or output that failed
};

// A failure the tool reports in one line on standard error and ends with: a usage error (an
// unknown option, a bad number, key, date, answer or encoding) or an input or output error with
// its reason. Messages never hold a password or a key.
class Failure : public std::runtime_error {
  public:
    explicit Failure(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace vostrel::tool
