// process.cpp -- another program started with its arguments, waited for, its output kept
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "kit.h"

extern char** environ;

namespace kit {

namespace {

constexpr std::size_t kMaxOutputBytes = 65536;

}  // namespace

bool RunProgram(const std::vector<std::string>& argv, const std::string& folder,
                std::string* output, int* status, std::string* why) {
  output->clear();
  *status = -1;
  if (argv.empty()) {
    *why = "no program";
    return false;
  }
  int pipeEnds[2] = {-1, -1};
  if (::pipe2(pipeEnds, O_CLOEXEC) != 0) {
    *why = std::strerror(errno);
    return false;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
  if (!folder.empty()) posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t child = -1;
  const int started = posix_spawn(&child, argv[0].c_str(), &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipeEnds[1]);
  if (started != 0) {
    ::close(pipeEnds[0]);
    *why = std::strerror(started);
    return false;
  }
  char buffer[4096];
  for (;;) {
    const ssize_t n = ::read(pipeEnds[0], buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    // Beyond the limit the output is read and dropped, so that the program never blocks on it.
    const std::size_t room = kMaxOutputBytes - std::min(output->size(), kMaxOutputBytes);
    output->append(buffer, std::min(static_cast<std::size_t>(n), room));
  }
  ::close(pipeEnds[0]);
  int wstatus = 0;
  while (::waitpid(child, &wstatus, 0) < 0) {
    if (errno != EINTR) {
      *why = std::strerror(errno);
      return false;
    }
  }
  *status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
  return true;
}

}  // namespace kit
