/*
 * Keeps one signed-in session on disk as a JSON object. Save makes the parent directory, then
 * writes the file; Load reads it back; Clear removes it. The text keys Load requires are ones Save
 * writes, so the two lists must change together. Problems are returned as text, and an empty
 * string means there was none.
 */
#include "session_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "platform/files/atomic_file.h"
#include "platform/files/private_directory.h"

namespace online_client {
namespace {

using nlohmann::json;

// Call it right after the failing system call: errno is read here, and later calls may overwrite
// it.
std::string SystemError(const std::string& what) { return what + ": " + std::strerror(errno); }

// An unlink changes the directory, not the file, so the directory is what must be flushed. Best
// effort: one that cannot be opened is passed over.
void SyncDirectory(const std::filesystem::path& dir) {
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

}  // namespace

SessionLoad SessionFile::Load() const {
    std::ifstream in(file_, std::ios::binary);
    // A file that cannot be opened counts as no session, just like an absent one, and gives no
    // problem text.
    if (!in) return {};
    std::stringstream content;
    content << in.rdbuf();
    // With exceptions off, bad JSON gives a discarded value. That is not an object, so text() then
    // returns nullopt for each key.
    const auto parsed = json::parse(content.str(), nullptr, false);
    auto text = [&](const char* key) -> std::optional<std::string> {
        if (!parsed.is_object() || !parsed.contains(key) || !parsed[key].is_string()) return std::nullopt;
        return parsed[key].get<std::string>();
    };
    const auto refresh = text("refreshToken"), id = text("userId"), name = text("displayName"),
               email = text("email"), service = text("service");
    // The name and email must be present but may be empty; the token and user id must also have
    // content.
    if (!refresh || !id || !name || !email || !service || refresh->empty() || id->empty()) {
        return {std::nullopt, "the remembered session in " + file_.string() + " is damaged; signed out"};
    }
    return {RememberedSession{{*id, *name, *email}, *refresh, *service}, {}};
}

std::string SessionFile::Save(const RememberedSession& s) const {
    std::string problem;
    if (!files::CreatePrivateDirectory(file_.parent_path(), problem)) return problem;
    const json content = {{"version", 1},          {"service", s.service},
                          {"userId", s.user.id},   {"displayName", s.user.displayName},
                          {"email", s.user.email}, {"refreshToken", s.refreshToken}};
    // A name or address that is not valid UTF-8 (from an older service) must not stop the save.
    const auto text = content.dump(-1, ' ', false, json::error_handler_t::replace);
    if (!files::WriteFileAtomically(file_, text, problem, 0600)) return problem;
    return {};
}

std::string SessionFile::Clear() const {
    // A file already gone counts as removed, so clearing twice succeeds.
    if (::unlink(file_.c_str()) != 0 && errno != ENOENT)
        return SystemError("cannot remove " + file_.string());
    SyncDirectory(file_.parent_path());
    return {};
}

}  // namespace online_client
