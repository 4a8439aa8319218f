/*
 * Turns environment variables and command-line flags into one server configuration, and holds the
 * help text. The environment is copied first into a map keyed by flag name, the arguments then
 * overwrite it, and only the merged strings are parsed and range-checked, so both sources meet the
 * same limits. Keys take a separate path that can also read them from files. The first problem
 * found ends the load with an InvalidArgument error.
 */
#include "server_config.hpp"

#include <charconv>
#include <fstream>
#include <map>
#include <sstream>

namespace ludo::server {
namespace {

using service::ErrorCode;
using service::makeError;
using service::Result;

// Both limits are inclusive. from_chars skips no blanks and stops at the first character that is
// no digit, so comparing `end` with the end of the text is what refuses "80x". An empty text or
// one too large for long long is refused through `ec`.
Result<long long> number(const std::string& name, const std::string& text, long long min, long long max) {
  long long value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc{} || end != text.data() + text.size() || value < min || value > max) {
    return makeError(ErrorCode::InvalidArgument, name + " must be a whole number from " + std::to_string(min) +
                                                     " to " + std::to_string(max));
  }
  return value;
}

Result<std::string> readSecretFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return makeError(ErrorCode::InvalidArgument, "cannot read the key file " + path);
  std::stringstream content;
  content << in.rdbuf();
  // Text files usually end in a line break that is no part of the key, so "abc\r\n" gives "abc".
  // Spaces and tabs at the end stay.
  std::string key = content.str();
  while (!key.empty() && (key.back() == '\n' || key.back() == '\r')) key.pop_back();
  return key;
}

// Value of a secret: the variable itself, else the file its *_FILE variable or flag names.
Result<std::string> secret(const EnvLookup& env, const char* variable, const std::string& fileFromFlag) {
  // A file named by flag skips the environment entirely, so the command line wins here too. A
  // variable set to nothing counts as unset.
  std::string file = fileFromFlag;
  if (file.empty()) {
    if (const char* value = env(variable); value && *value) return std::string(value);
    if (const char* path = env((std::string(variable) + "_FILE").c_str()); path && *path) file = path;
  }
  // An empty result means that no secret was configured; the caller decides whether that is an
  // error.
  if (file.empty()) return std::string();
  return readSecretFile(file);
}

}  // namespace

std::string serverUsage() {
  return R"(usage: ludo-server [options]
  --listen HOST           address to listen on (LUDO_LISTEN, default 127.0.0.1)
  --port N                port, 0 for any free one (LUDO_PORT, default 8080)
  --storage LOCATION      SQLite file path, sqlite:PATH or postgres://... URL
                          (LUDO_STORAGE, default ludo-server.db)
  --threads N             worker threads (LUDO_THREADS, default 8)
  --max-body BYTES        largest request body accepted (LUDO_MAX_BODY, default 262144)
  --token-key-file PATH   file holding the token signing key (or LUDO_TOKEN_KEY / LUDO_TOKEN_KEY_FILE);
                          required, at least 32 bytes
  --operator-key-file PATH  file holding the operator key (or LUDO_OPERATOR_KEY / LUDO_OPERATOR_KEY_FILE);
                          optional, enables read-only operator access
  --help                  this text
)";
}

Result<ServerConfig> loadServerConfig(int argc, const char* const* argv, const EnvLookup& env) {
  std::map<std::string, std::string> options;
  // The keys double as the list of flags the argument loop accepts, besides the two key files.
  const std::map<std::string, const char*> envNames = {
      {"--listen", "LUDO_LISTEN"},   {"--port", "LUDO_PORT"},         {"--storage", "LUDO_STORAGE"},
      {"--threads", "LUDO_THREADS"}, {"--max-body", "LUDO_MAX_BODY"},
  };
  for (const auto& [flag, variable] : envNames) {
    if (const char* value = env(variable); value && *value) options[flag] = value;
  }
  ServerConfig config;
  std::string tokenKeyFile, operatorKeyFile;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // Returns before the keys are looked at, so help works without a signing key.
    if (arg == "--help" || arg == "-h") {
      config.showHelp = true;
      return config;
    }
    const bool known = envNames.count(arg) || arg == "--token-key-file" || arg == "--operator-key-file";
    if (!known) return makeError(ErrorCode::InvalidArgument, "unknown option " + arg);
    if (i + 1 >= argc) return makeError(ErrorCode::InvalidArgument, arg + " needs a value");
    // The next argument is taken whatever it looks like: "--port --help" makes "--help" the port's
    // text, which number() then refuses.
    const std::string value = argv[++i];
    if (arg == "--token-key-file") {
      tokenKeyFile = value;
    } else if (arg == "--operator-key-file") {
      operatorKeyFile = value;
    } else {
      options[arg] = value;
    }
  }
  if (options.count("--listen")) config.host = options["--listen"];
  if (options.count("--storage")) config.storage = options["--storage"];
  if (options.count("--port")) {
    auto port = number("--port", options["--port"], 0, 65535);
    if (!port) return port.error();
    config.port = static_cast<int>(port.value());
  }
  if (options.count("--threads")) {
    auto threads = number("--threads", options["--threads"], 1, 1024);
    if (!threads) return threads.error();
    config.http.threads = static_cast<std::size_t>(threads.value());
  }
  if (options.count("--max-body")) {
    auto bytes = number("--max-body", options["--max-body"], 1024, 64ll * 1024 * 1024);
    if (!bytes) return bytes.error();
    config.http.maxBodyBytes = static_cast<std::size_t>(bytes.value());
  }
  // Must follow the --max-body step, to take the final limit whether it was given or is the
  // default.
  config.service.maxValueBytes = config.http.maxBodyBytes;

  auto tokenKey = secret(env, "LUDO_TOKEN_KEY", tokenKeyFile);
  if (!tokenKey) return tokenKey.error();
  if (tokenKey->empty()) {
    return makeError(ErrorCode::InvalidArgument,
                     "no token signing key: set LUDO_TOKEN_KEY, LUDO_TOKEN_KEY_FILE or --token-key-file");
  }
  // Counted after trailing line breaks are gone: a file of 32 bytes whose last is a newline leaves
  // 31 and is refused.
  if (tokenKey->size() < 32) return makeError(ErrorCode::InvalidArgument, "the token signing key must be at least 32 bytes");
  config.service.tokenSigningKey = std::move(tokenKey.value());

  auto operatorKey = secret(env, "LUDO_OPERATOR_KEY", operatorKeyFile);
  if (!operatorKey) return operatorKey.error();
  // No operator key is a valid setup; only one that is present must have the length.
  if (!operatorKey->empty() && operatorKey->size() < 32) {
    return makeError(ErrorCode::InvalidArgument, "the operator key must be at least 32 bytes");
  }
  config.service.operatorKey = std::move(operatorKey.value());
  return config;
}

}  // namespace ludo::server
