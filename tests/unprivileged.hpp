#pragma once
// Runs a check in a child process without the file permission overrides of root
// (CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER), so a test of a read-only folder means the
// same as root as it does for a player. Capabilities belong to a thread: the child has one, and
// every thread it starts inherits the reduced set.
#include <functional>
#include <linux/capability.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace Orvanel::Testing {

// The child's exit status: 0 when the check held, 1 when it failed, 2 when the overrides could
// not be dropped, -1 when the child did not end normally.
inline int RunWithoutFileOverrides(const std::function<bool()>& check) {
  pid_t child = ::fork();
  if (child == 0) {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2]{};
    if (::syscall(SYS_capget, &header, data) != 0) {
      ::_exit(2);
    }
    for (int cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER}) {
      data[0].effective &= ~(1U << cap);
    }
    if (::syscall(SYS_capset, &header, data) != 0) {
      ::_exit(2);
    }
    ::_exit(check() ? 0 : 1);
  }
  int status = 0;
  if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status)) {
    return -1;
  }
  return WEXITSTATUS(status);
}

} // namespace Orvanel::Testing
