/*
 * Keeps the remembered session in one JSON file that only its owner may read or write. Saving
 * writes a temporary file beside it, syncs it and renames it over the old one, so an interrupted
 * save leaves the previous session in place. Saving and clearing answer with an empty string on
 * success and a message otherwise.
 */
#include "session_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

namespace ludo::online {
namespace {

using nlohmann::json;

// Call this right after the failing system call, while errno still belongs to it.
std::string systemError(const std::string& what) { return what + ": " + std::strerror(errno); }

// write may take only part of the data: if 120 of 300 bytes go out, the next round offers the
// remaining 180. A call interrupted by a signal is repeated.
std::string writeAll(int fd, const std::string& data) {
  std::size_t written = 0;
  while (written < data.size()) {
    const auto n = ::write(fd, data.data() + written, data.size() - written);
    if (n < 0) {
      if (errno == EINTR) continue;
      return systemError("cannot write the session file");
    }
    written += static_cast<std::size_t>(n);
  }
  return {};
}

// A rename or removal changes the directory, which needs its own sync to survive a crash. Failures
// are ignored.
void syncDirectory(const std::filesystem::path& dir) {
  const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    ::fsync(fd);
    ::close(fd);
  }
}

}  // namespace

SessionLoad SessionFile::load() const {
  std::ifstream in(file_, std::ios::binary);
  // A file that cannot be opened counts as no session and is not reported as a problem.
  if (!in) return {};
  std::stringstream content;
  content << in.rdbuf();
  const auto parsed = json::parse(content.str(), nullptr, false);
  auto text = [&](const char* key) -> std::optional<std::string> {
    if (!parsed.is_object() || !parsed.contains(key) || !parsed[key].is_string()) return std::nullopt;
    return parsed[key].get<std::string>();
  };
  const auto refresh = text("refreshToken"), id = text("userId"), name = text("displayName"), email = text("email"),
             service = text("service");
  // The name, e-mail and service may be empty but must be present as texts.
  if (!refresh || !id || !name || !email || !service || refresh->empty() || id->empty()) {
    return {std::nullopt, "the remembered session in " + file_.string() + " is damaged; signed out"};
  }
  return {RememberedSession{{*id, *name, *email}, *refresh, *service}, {}};
}

std::string SessionFile::save(const RememberedSession& s) const {
  std::error_code ec;
  // The error is not examined here, because a missing directory makes the open below fail with a
  // message.
  std::filesystem::create_directories(file_.parent_path(), ec);
  const json content = {{"version", 1},        {"service", s.service},         {"userId", s.user.id},
                        {"displayName", s.user.displayName}, {"email", s.user.email}, {"refreshToken", s.refreshToken}};
  const auto temporary = file_.string() + ".tmp";
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return systemError("cannot create " + temporary);
  ::fchmod(fd, 0600);  // also when an older temporary file was left with other rights
  auto problem = writeAll(fd, content.dump());
  // The content must reach the disk before the rename, or a crash could leave the final name on an
  // incomplete file.
  if (problem.empty() && ::fsync(fd) != 0) problem = systemError("cannot sync the session file");
  ::close(fd);
  if (problem.empty() && ::rename(temporary.c_str(), file_.c_str()) != 0) problem = systemError("cannot replace " + file_.string());
  if (!problem.empty()) {
    ::unlink(temporary.c_str());
    return problem;
  }
  syncDirectory(file_.parent_path());
  return {};
}

std::string SessionFile::clear() const {
  // A file that is already gone counts as cleared.
  if (::unlink(file_.c_str()) != 0 && errno != ENOENT) return systemError("cannot remove " + file_.string());
  syncDirectory(file_.parent_path());
  return {};
}

}  // namespace ludo::online
