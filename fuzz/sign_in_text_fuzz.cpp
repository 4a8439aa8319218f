// Arbitrary typed text through a real registration and sign-in, against the embedded service
// and a ludo-server on loopback in turn. Whatever is typed, the game stays up, every field
// holds valid UTF-8 of at most its length, and the scripted mode's queries print JSON.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "utf8/utf8.h"
#include "server/sqlite/sqlite_storage.h"
#include "support/sign_in_driver.h"
#include "support/temp_dir.h"
#include "test_server.h"

namespace {

struct Servers {
    testing_support::TempDir dir;
    ludo::service::ManualClock clock;
    std::unique_ptr<ludo::testing::TestServer> http;

    Servers() {
        auto settings = ludo::testing::TestServiceSettings();
        // Limits would turn most runs into "too many attempts"; the input is what is under test.
        settings.limits.signUpsPerAddress.maxEvents = 1'000'000'000;
        settings.limits.signInFailuresPerAddress.maxEvents = 1'000'000'000;
        settings.limits.signInFailuresPerAccount.maxEvents = 1'000'000'000;
        http = std::make_unique<ludo::testing::TestServer>(ludo::service::OpenSqliteStorage(dir.path() / "server.db"),
                                                           clock, settings);
    }
};

// Three texts, split at the first two 0x00 bytes; what is missing is empty.
std::vector<std::string> Texts(const std::uint8_t* data, std::size_t size) {
    std::vector<std::string> texts(1);
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == 0 && texts.size() < 3) texts.emplace_back();
        else texts.back() += static_cast<char>(data[i]);
    }
    texts.resize(3);
    return texts;
}

void Check(bool holds) {
    if (!holds) __builtin_trap();
}

void CheckFields(testing_support::SignInDriver& driver) {
    for (const auto& object : driver.app().engine().activeScene()->objects()) {
        const auto* field = object->GetComponent<engine::InputField>();
        if (!field) continue;
        Check(utf8::Repaired(field->text) == field->text);
        Check(utf8::CountCharacters(field->text) <= field->maxLength);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Servers servers;
    static unsigned run = 0;
    const auto texts = Texts(data, size);
    testing_support::TempDir dir;
    testing_support::SignInDriver driver(dir.path(), ++run % 2 ? "embedded" : servers.http->url());
    driver.Register(texts[0], texts[1], texts[2]);
    CheckFields(driver);
    (void)driver.State();  // throws (and so crashes the run) when it is not JSON
    (void)driver.OwnRecord();
    if (driver.State()["scene"] != "LoginScene") return 0;
    driver.SignIn(texts[1], texts[2]);
    if (driver.State()["scene"] != "LoginScene") return 0;
    CheckFields(driver);
    std::istringstream shown(driver.Run("show warningLoginText\nshow emailLoginField\nshow passwordLoginField\n"));
    for (std::string line; std::getline(shown, line);) (void)nlohmann::json::parse(line);
    return 0;
}
