/*
 * Exercises the account service and the data tree behind it by direct calls in one process, on top
 * of real storage backends. The fixture builds a Service from opened storage, test settings and a
 * manual clock, so expiry, lockout and grace periods are tested to the second without waiting.
 * Most tests sign up an account, act with its tokens or its Principal, and compare the outcome as
 * an optional error code. Tests that need other settings, or a storage that dies midway, build a
 * second service of their own. Limits are counted per client address and per account, so the
 * addresses and emails a test picks are part of what it checks.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <thread>

#include "backend_fixture.h"
#include "crashing_storage.h"
#include "server/core/service.h"
#include "test_server.h"

namespace ludo::service {
namespace {

using nlohmann::json;

// The client address used unless a test says otherwise. Sign-ups and failed sign-ins are counted
// against it, so a test that wants a fresh count passes another.
constexpr const char* kAddress = "203.0.113.5";

class ServiceTest : public testing::BackendTest {
protected:
    void SetUp() override {
        BackendTest::SetUp();
        // A skip in the base SetUp returns only from that function, so it has to be noticed here
        // before any storage is opened.
        if (IsSkipped()) return;
        service_ = std::make_unique<Service>(OpenStorage(), clock_, testing::TestServiceSettings());
    }

    AccountService& accounts() { return service_->accounts(); }

    // Expects success but cannot stop the test, because it returns a value: after a failure the
    // test goes on with an empty SignedIn. Each call counts towards the sign-up limit of its
    // address.
    SignedIn SignUp(const std::string& email, const std::string& address = kAddress) {
        auto result = accounts().SignUp(email, "password1", "Player", address);
        EXPECT_TRUE(result.ok()) << result.error().message;
        return result.ok() ? result.value() : SignedIn{};
    }

    // Success becomes nullopt, so one `expected` column can hold both outcomes and a table row
    // needs no separate flag.
    template <class T>
    static std::optional<ErrorCode> CodeOf(const Result<T>& r) {
        return r.ok() ? std::nullopt : std::optional(r.error().code);
    }

    // Declared before service_, so it is destroyed after the service that reads it. Time stands
    // still until a test calls Advance.
    ManualClock clock_;
    std::unique_ptr<Service> service_;
};

// One row of a sign-up or sign-in table; an empty `expected` means the call must succeed.
struct CredentialCase {
    std::string email;
    std::string password;
    std::optional<ErrorCode> expected;
};

// With both fields empty the email is reported first. Seven characters are too weak a password and
// eight are enough. An address that differs only in case counts as taken. The accepted row stands
// last because it creates the account whose address earlier rows use.
TEST_P(ServiceTest, SignUpReportsEachProblemWithItsCode) {
    SignUp("taken@example.com");
    const std::vector<CredentialCase> cases = {
        {"", "password1", ErrorCode::MissingEmail},
        {"", "", ErrorCode::MissingEmail},
        {"new@example.com", "", ErrorCode::MissingPassword},
        {"not-an-email", "password1", ErrorCode::InvalidEmail},
        {" new@example.com", "password1", ErrorCode::InvalidEmail},
        {"new@example", "password1", ErrorCode::InvalidEmail},
        {"new@example.com", "1234567", ErrorCode::WeakPassword},
        {"taken@example.com", "password1", ErrorCode::EmailAlreadyInUse},
        {"TAKEN@Example.com", "password1", ErrorCode::EmailAlreadyInUse},
        {"new@example.com", "12345678", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.email + " / " + c.password);
        EXPECT_EQ(CodeOf(accounts().SignUp(c.email, c.password, "n", kAddress)), c.expected);
    }
}

// Unlike the public setting tested next, these settings tell an unknown account from a wrong
// password. The last row checks that case is ignored in the email and that it leads to the same
// user id.
TEST_P(ServiceTest, SignInReportsEachProblemWithItsCode) {
    const auto created = SignUp("player@example.com");
    const std::vector<CredentialCase> cases = {
        {"", "password1", ErrorCode::MissingEmail},
        {"player@example.com", "", ErrorCode::MissingPassword},
        {"player", "password1", ErrorCode::InvalidEmail},
        {"nobody@example.com", "password1", ErrorCode::UserNotFound},
        {"player@example.com", "password2", ErrorCode::WrongPassword},
        {"Player@Example.COM", "password1", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.email + " / " + c.password);
        auto result = accounts().SignIn(c.email, c.password, kAddress);
        EXPECT_EQ(CodeOf(result), c.expected);
        if (result.ok()) {
            EXPECT_EQ(result->user.id, created.user.id);
        }
    }
}

TEST_P(ServiceTest, APublicServerAnswersAnUnknownAddressAsAWrongPassword) {
    auto settings = testing::TestServiceSettings();
    settings.revealUnknownAccounts = false;
    // Settings are fixed when a Service is built, so this test needs one of its own.
    Service hiding(OpenStorage(), clock_, settings);
    ASSERT_TRUE(hiding.accounts().SignUp("known@example.com", "password1", "", kAddress).ok());
    const auto unknown = hiding.accounts().SignIn("unknown@example.com", "password1", kAddress);
    const auto wrong = hiding.accounts().SignIn("known@example.com", "password2", kAddress);
    ASSERT_FALSE(unknown.ok());
    ASSERT_FALSE(wrong.ok());
    EXPECT_EQ(unknown.error().code, ErrorCode::WrongPassword);
    // The texts must match as well as the codes, or the message would still tell which addresses
    // have accounts.
    EXPECT_EQ(unknown.error().message, wrong.error().message);
}

TEST_P(ServiceTest, PasswordsAreStoredOnlyAsArgon2idHashes) {
    const auto created = SignUp("hash@example.com");
    // Read from the storage beneath the service. The expected prefix names the algorithm and its
    // costs, 19456 KiB of memory and 2 passes, so changing the hashing costs means changing it
    // here too.
    auto stored = service_->storage().FindAccountById(created.user.id);
    ASSERT_TRUE(stored.ok() && stored.value());
    EXPECT_TRUE(stored.value()->passwordHash.starts_with("$argon2id$v=19$m=19456,t=2,"))
        << stored.value()->passwordHash;
    EXPECT_EQ(stored.value()->passwordHash.find("password1"), std::string::npos);
}

TEST_P(ServiceTest, IdTokensExpireAfterAnHour) {
    const auto session = SignUp("exp@example.com");
    // One second short of the hour the token still works; at exactly 3600 seconds it is refused.
    clock_.Advance(3599);
    auto who = accounts().Authenticate(session.idToken);
    ASSERT_TRUE(who.ok());
    EXPECT_EQ(who->userId, session.user.id);
    clock_.Advance(1);
    auto expired = accounts().Authenticate(session.idToken);
    ASSERT_FALSE(expired.ok());
    EXPECT_EQ(expired.error().code, ErrorCode::InvalidToken);
    // A forged token gets the same code, so the message is what shows that expiry was the reason.
    EXPECT_NE(expired.error().message.find("expired"), std::string::npos);
}

TEST_P(ServiceTest, ForgedAndMalformedIdTokensAreRefused) {
    const auto victim = SignUp("victim@example.com");
    const auto attacker = SignUp("attacker@example.com");
    std::string flipped = attacker.idToken;
    // Guarantees a real change: a final '0' becomes '1', anything else becomes '0'.
    flipped.back() = flipped.back() == '0' ? '1' : '0';
    std::string swappedUser = attacker.idToken;
    // A token starts with the user id, so this puts another user's id in front of an expiry and
    // signature made for the first.
    swappedUser.replace(0, attacker.user.id.size(), victim.user.id);
    ServiceSettings otherKey = testing::TestServiceSettings();
    otherKey.tokenSigningKey = std::string(40, 'k');
    // Well formed and unexpired, so the signing key is the one thing wrong with it.
    const auto foreign =
        IdTokenSigner(otherKey.tokenSigningKey).Issue(victim.user.id, clock_.NowSeconds() + 3600);
    // Replaces the part between the first and second dot, the expiry, and keeps the old signature:
    // "id.5000.sig" becomes "id.99999999999.sig". It is refused because the signature covers the
    // expiry too.
    const auto longLived =
        attacker.idToken.substr(0, attacker.idToken.find('.') + 1) + "99999999999" +
        attacker.idToken.substr(attacker.idToken.find('.', attacker.idToken.find('.') + 1));

    // The rest are wrong in shape: empty, too few parts, too many, a refresh token in place of an
    // ID token, and a trailing dot.
    for (const std::string& token :
         {flipped, swappedUser, foreign, longLived, std::string(), std::string("abc"), std::string("a.b.c.d"),
          victim.refreshToken, attacker.idToken + "."}) {
        SCOPED_TRACE(token);
        EXPECT_EQ(CodeOf(accounts().Authenticate(token)), ErrorCode::InvalidToken);
    }
}

TEST_P(ServiceTest, RefreshTokensRotateAndSignOutRevokesThem) {
    const auto first = SignUp("refresh@example.com");
    // Two hours is past the ID token's life but well within the refresh token's, which is the
    // usual moment for a client to refresh.
    clock_.Advance(7200);
    auto second = accounts().Refresh(first.refreshToken);
    ASSERT_TRUE(second.ok()) << second.error().message;
    EXPECT_TRUE(accounts().Authenticate(second->idToken).ok());
    // A used refresh token is still answered for 60 seconds in case the reply was lost, so reuse
    // is tested one second later.
    clock_.Advance(61);
    EXPECT_EQ(CodeOf(accounts().Refresh(first.refreshToken)), ErrorCode::InvalidToken) << "used once already";

    ASSERT_TRUE(accounts().SignOut(second->refreshToken).ok());
    EXPECT_EQ(CodeOf(accounts().Refresh(second->refreshToken)), ErrorCode::InvalidToken);
}

TEST_P(ServiceTest, RefreshTokensExpire) {
    const auto session = SignUp("old@example.com");
    // 30 days is 2,592,000 seconds; at that very second the token is already refused.
    clock_.Advance(30 * 24 * 3600);
    EXPECT_EQ(CodeOf(accounts().Refresh(session.refreshToken)), ErrorCode::InvalidToken);
}

TEST_P(ServiceTest, DisplayNamesAreStoredExactlyAndChecked) {
    const auto session = SignUp("name@example.com");
    const auto who = Principal::User(session.user.id);
    // Quotes and backslashes would show a mistake in escaping, the check mark one in encoding, and
    // the final space any trimming.
    const std::string tricky = "Q\"uote\\back\\\\slash \xe2\x9c\x93 ";
    ASSERT_TRUE(accounts().UpdateDisplayName(who, tricky).ok());
    EXPECT_EQ(accounts().CurrentUser(who).value().displayName, tricky);
    EXPECT_EQ(accounts().SignIn("name@example.com", "password1", kAddress).value().user.displayName, tricky);

    // The first name is not valid UTF-8, the second is one character over the limit of 256.
    EXPECT_EQ(CodeOf(accounts().UpdateDisplayName(who, "\xff\xfe")), ErrorCode::InvalidArgument);
    EXPECT_EQ(CodeOf(accounts().UpdateDisplayName(who, std::string(257, 'n'))), ErrorCode::InvalidArgument);
    EXPECT_EQ(accounts().CurrentUser(who).value().displayName, tricky) << "a refused update changes nothing";
    // An unknown user is answered as a bad token, the same as a deleted account further down.
    EXPECT_EQ(CodeOf(accounts().UpdateDisplayName(Principal::User("ghost"), "x")), ErrorCode::InvalidToken);
}

// "\u5B57" repeated: a CJK character, three bytes in UTF-8.
std::string Cjk(std::size_t characters) {
    std::string text;
    for (std::size_t i = 0; i < characters; ++i) text += "\u5B57";
    return text;
}

TEST_P(ServiceTest, NamesAreCountedInCharactersAndRefusedWhenTheyHoldControlOrTextDirectionCharacters) {
    const auto session = SignUp("names@example.com");
    const auto who = Principal::User(session.user.id);
    // Builds the whole player record around a name. The names must be valid UTF-8, because dump()
    // throws on anything else.
    const auto record = [&](const std::string& name) {
        return nlohmann::json{{"name", name}, {"email", "names@example.com"}, {"userid", session.user.id}}.dump();
    };
    // The limit counts characters and not bytes: 256 three-byte characters take 768 bytes and
    // pass, while 257 fail. The name with a NUL is built with its length, 10, since a plain C
    // string would end after "nul". Direction marks are allowed; overrides, embeddings and
    // isolates are not.
    const struct {
        std::string name;
        bool accepted;
    } cases[] = {
        {Cjk(90), true},   // 270 bytes
        {Cjk(256), true},  // as many characters as the game's field takes
        {Cjk(257), false},
        {std::string(256, 'n'), true},
        {"Ra\u200Fhim", true},  // a right-to-left mark reorders nothing around it
        {std::string("nul\0inside", 10), false},
        {"tab\there", false},
        {"del\x7F", false},
        {"c1\u0085", false},
        {"Ra\u202Ehim", false},  // right-to-left override
        {"Ra\u202Ahim", false},  // left-to-right embedding
        {"Ra\u2066him\u2069", false},  // isolates
        {"Ra\u2068him", false},
    };
    for (const auto& c : cases) {
        // The same verdict is expected from all four ways a name can enter: renaming, signing up,
        // writing the whole record and writing its name child.
        const auto expected = c.accepted ? std::nullopt : std::optional(ErrorCode::InvalidArgument);
        EXPECT_EQ(CodeOf(accounts().UpdateDisplayName(who, c.name)), expected) << c.name;
        // &c - cases is the row's index. It gives each row its own email and client address, so no
        // row meets an account or a sign-up count left by another.
        EXPECT_EQ(CodeOf(accounts().SignUp("n" + std::to_string(&c - cases) + "@example.com", "password1", c.name,
                                           "10.0.0." + std::to_string(&c - cases))),
                  expected)
            << c.name;
        // The player's record keeps the name too, whole or as its own child.
        EXPECT_EQ(CodeOf(service_->tree().Set(who, {"Users", session.user.id}, record(c.name))), expected) << c.name;
        EXPECT_EQ(CodeOf(service_->tree().Set(who, {"Users", session.user.id, "name"}, nlohmann::json(c.name).dump())),
                  expected)
            << c.name;
    }
    // The fifth row is the last accepted one, and the eight refused after it must leave its name
    // in place. An accepted row added below it would change the name expected here.
    EXPECT_EQ(accounts().CurrentUser(who).value().displayName, "Ra\u200Fhim") << "a refused name changes nothing";
    auto stored = service_->tree().Get(who, {"Users", session.user.id, "name"});
    ASSERT_TRUE(stored.ok());
    EXPECT_EQ(stored.value(), "Ra\u200Fhim");
}

TEST_P(ServiceTest, RepeatedWrongPasswordsLockTheAccountFromThatAddressOnly) {
    SignUp("locked@example.com");
    // The limit is five failures for one account from one address. All five are still answered as
    // wrong passwords; the refusal starts with the sixth attempt.
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(CodeOf(accounts().SignIn("locked@example.com", "wrong-pass", kAddress)),
                  ErrorCode::WrongPassword);
    }
    // Even the right password is refused from there while locked, but the owner elsewhere gets in.
    EXPECT_EQ(CodeOf(accounts().SignIn("locked@example.com", "password1", kAddress)),
              ErrorCode::TooManyAttempts);
    EXPECT_TRUE(accounts().SignIn("locked@example.com", "password1", "198.51.100.1").ok());
    // The lock lasts 900 seconds and is gone at exactly that point.
    clock_.Advance(15 * 60);
    EXPECT_TRUE(accounts().SignIn("locked@example.com", "password1", kAddress).ok());
}

TEST_P(ServiceTest, ASuccessfulSignInRestartsTheAccountsCount) {
    SignUp("forgetful@example.com");
    for (int round = 0; round < 3; ++round) {
        // Four failures are one short of the limit, so the right password that follows is still
        // accepted.
        for (int i = 0; i < 4; ++i)
            (void)accounts().SignIn("forgetful@example.com", "wrong-pass",
                                    "198.51.100." + std::to_string(round));
        EXPECT_TRUE(accounts()
                        .SignIn("forgetful@example.com", "password1", "198.51.100." + std::to_string(round))
                        .ok());
    }
}

TEST_P(ServiceTest, AHundredConsecutiveFailuresLockTheAccountEverywhere) {
    SignUp("popular@example.com");
    // With i / 4 as the last part, 100 failures are spread over 25 addresses, four from each. None
    // reaches its own limit of five, so what locks is the account's total.
    for (int i = 0; i < 100; ++i) {
        const auto from = "198.51.100." + std::to_string(i / 4);  // under every address's own limit
        EXPECT_EQ(CodeOf(accounts().SignIn("popular@example.com", "wrong-pass", from)),
                  ErrorCode::WrongPassword)
            << i;
    }
    // This address has not failed before and the password is right, so the refusal can come only
    // from the count kept for the account.
    EXPECT_EQ(CodeOf(accounts().SignIn("popular@example.com", "password1", "192.0.2.1")),
              ErrorCode::TooManyAttempts);
    clock_.Advance(15 * 60);
    EXPECT_TRUE(accounts().SignIn("popular@example.com", "password1", "192.0.2.1").ok());
}

TEST_P(ServiceTest, ManyFailuresFromOneAddressLockThatAddressOnly) {
    // Signed up from elsewhere, so that the account's own address stays free of the failures
    // below.
    SignUp("bystander@example.com", "198.51.100.7");
    // Each guess names a different unknown account, so no single account gathers five failures.
    // Guesses at accounts that do not exist still count against the address.
    for (int i = 0; i < 100; ++i) {
        EXPECT_EQ(
            CodeOf(accounts().SignIn("guess" + std::to_string(i) + "@example.com", "password1", kAddress)),
            ErrorCode::UserNotFound);
    }
    EXPECT_EQ(CodeOf(accounts().SignIn("bystander@example.com", "password1", kAddress)),
              ErrorCode::TooManyAttempts);
    EXPECT_TRUE(accounts().SignIn("bystander@example.com", "password1", "198.51.100.7").ok());
}

TEST_P(ServiceTest, ParallelGuessesAreCountedBeforeTheyAreChecked) {
    SignUp("burst@example.com");
    // The counters are atomic because all the guessing threads raise them.
    std::atomic<int> checked{0}, refused{0};
    std::vector<std::thread> guesses;
    for (int i = 0; i < 32; ++i) {
        guesses.emplace_back([&] {
            // If a guess were counted only after its password had been checked, many threads could
            // pass the limit together before the first failure was recorded.
            const auto code = CodeOf(accounts().SignIn("burst@example.com", "wrong-pass", kAddress));
            (code == ErrorCode::WrongPassword ? checked : refused)++;
        });
    }
    for (auto& g : guesses) g.join();
    EXPECT_EQ(checked, 5) << "no more passwords are checked than the limit allows";
    // 32 guesses less the five that were checked. The clock does not move meanwhile, so no lock
    // can run out halfway.
    EXPECT_EQ(refused, 27);
}

TEST_P(ServiceTest, ARefreshRetriedWithinTheGraceGetsTheSamePair) {
    const auto first = SignUp("retry@example.com");
    auto second = accounts().Refresh(first.refreshToken);
    ASSERT_TRUE(second.ok()) << second.error().message;
    // The grace includes its last second: a retry at 60 is answered, one at 61 is not.
    clock_.Advance(60);
    auto again = accounts().Refresh(first.refreshToken);  // the first answer was lost
    ASSERT_TRUE(again.ok()) << again.error().message;
    EXPECT_EQ(again->refreshToken, second->refreshToken);
    // Even the ID token is the same, so a retry repeats the first answer instead of issuing a new
    // session.
    EXPECT_EQ(again->idToken, second->idToken);
    EXPECT_TRUE(accounts().Refresh(again->refreshToken).ok()) << "the repeated pair is a working one";
    clock_.Advance(1);
    EXPECT_EQ(CodeOf(accounts().Refresh(first.refreshToken)), ErrorCode::InvalidToken) << "past the grace";
}

TEST_P(ServiceTest, ARefreshCutShortByACrashLeavesEveryPairItAnswersWorking) {
    // The process dies after each storage call of a refresh in turn (the last crash point lies
    // past the refresh); started again, the player's client retries within the grace.
    for (int lastCall = 1;; ++lastCall) {
        SCOPED_TRACE("killed after storage call " + std::to_string(lastCall));
        // A new account for each round, because the refresh token of the last one has been used by
        // then.
        const auto session = SignUp("crash" + std::to_string(lastCall) + "@example.com");
        // Wraps the fixture's own storage, so whatever was written before the cut is what
        // accounts(), standing for the restarted server, finds afterwards.
        testing::CrashingStorage dying(service_->storage(), lastCall);
        AccountService killed(dying, clock_, testing::TestServiceSettings());
        const auto lost = killed.Refresh(session.refreshToken);
        // A refresh may report success only if all its storage calls went through; one cut short
        // has to answer with an error.
        EXPECT_EQ(lost.ok(), !dying.crashed());

        // Half of the 60 second grace, so the retry is still entitled to an answer.
        clock_.Advance(30);
        const auto retried = accounts().Refresh(session.refreshToken);
        ASSERT_TRUE(retried.ok()) << "the first use was never answered: " << retried.error().message;
        // Where the client did receive a pair, the retry must give that one again and not a
        // second.
        if (lost.ok()) {
            EXPECT_EQ(retried->refreshToken, lost->refreshToken);
        }
        const auto next = accounts().Refresh(retried->refreshToken);
        EXPECT_TRUE(next.ok()) << "the answered refresh token is refused: " << next.error().message;
        EXPECT_TRUE(accounts().Authenticate(retried->idToken).ok());
        // The crash point was not reached, so each storage call of a refresh has had its turn.
        if (!dying.crashed()) break;
    }
}

TEST_P(ServiceTest, RefreshesOfOneTokenAtOnceAllAnswerTheOneWorkingPair) {
    const auto session = SignUp("parallel@example.com");
    constexpr int kRetries = 8;
    // Sized in advance so that each thread writes its own element and needs no lock. Starting from
    // an error makes an answer that was never filled in fail the check below.
    std::vector<Result<SignedIn>> answers(kRetries, MakeError(ErrorCode::StorageFailure, "not run"));
    std::vector<std::thread> retries;
    // i is captured by value because the loop goes on changing it while the threads run.
    for (int i = 0; i < kRetries; ++i)
        retries.emplace_back([&, i] { answers[i] = accounts().Refresh(session.refreshToken); });
    for (auto& r : retries) r.join();
    for (const auto& answer : answers) {
        ASSERT_TRUE(answer.ok()) << answer.error().message;
        EXPECT_EQ(answer->refreshToken, answers[0]->refreshToken);
    }
    EXPECT_TRUE(accounts().Refresh(answers[0]->refreshToken).ok());
}

TEST_P(ServiceTest, OnlyTheNewestRefreshTokensOfAnAccountAreKept) {
    const auto first = SignUp("devices@example.com");
    for (int i = 0; i < 10; ++i) {
        // Signing up gave the first token and these sign-ins give ten more, one too many for the
        // ten that are kept. The second between them leaves no doubt which is oldest.
        clock_.Advance(1);
        ASSERT_TRUE(accounts().SignIn("devices@example.com", "password1", kAddress).ok());
    }
    EXPECT_EQ(CodeOf(accounts().Refresh(first.refreshToken)), ErrorCode::InvalidToken)
        << "the eleventh oldest is gone";
}

TEST_P(ServiceTest, ADeletedAccountsIdTokensWriteNothing) {
    const auto session = SignUp("leaving@example.com");
    // Authenticated while the account still exists, so the Principal outlives it and the tree
    // itself has to notice the deletion.
    const auto who = accounts().Authenticate(session.idToken).value();
    ASSERT_TRUE(service_->tree().Set(who, {"Users", who.userId}, R"({"name":"x"})").ok());
    ASSERT_TRUE(service_->storage().DeleteAccount(who.userId).ok());
    EXPECT_EQ(CodeOf(service_->tree().Set(who, {"Users", who.userId, "name"}, R"("y")")),
              ErrorCode::InvalidToken);
    // Deleting the account through the storage leaves its data behind, so the operator can still
    // read the old name and see that the refused write changed nothing.
    EXPECT_EQ(service_->tree().Get(Principal::OperatorAccess(), {"Users", who.userId, "name"}).value(), "x");
}

TEST_P(ServiceTest, EachUsersStoredDataIsBoundedByTheQuota) {
    auto settings = testing::TestServiceSettings();
    // A chunk is 1002 bytes with its quotes. Four make 4008 and leave 192 for the keys; a fifth
    // would bring the values alone to 5010.
    settings.quotaBytes = 4200;  // four of the values below, with their keys
    Service small(OpenStorage(), clock_, settings);
    const auto session = small.accounts().SignUp("quota@example.com", "password1", "", kAddress).value();
    const auto who = Principal::User(session.user.id);
    const std::string chunk = "\"" + std::string(1000, 'x') + "\"";
    int stored = 0;
    // Keeps trying after the first refusal, so the six writes past the quota must all fail alike
    // and leave four children.
    for (int i = 0; i < 10; ++i) {
        const auto result = small.tree().Set(who, {"Users", who.userId, "k" + std::to_string(i)}, chunk);
        if (result.ok())
            ++stored;
        else
            EXPECT_EQ(result.error().code, ErrorCode::QuotaExceeded);
    }
    EXPECT_EQ(stored, 4);
    EXPECT_EQ(small.tree().Get(who, {"Users", who.userId}).value().size(), 4u);
}

TEST_P(ServiceTest, AccountCreationIsLimitedPerAddress) {
    // Ten sign-ups an hour are allowed from one address; the eleventh is refused.
    for (int i = 0; i < 10; ++i) SignUp("many" + std::to_string(i) + "@example.com");
    EXPECT_EQ(CodeOf(accounts().SignUp("one-more@example.com", "password1", "", kAddress)),
              ErrorCode::TooManyAttempts);
    // The same email from another address succeeds, so the refused attempt had not reserved it.
    EXPECT_TRUE(accounts().SignUp("one-more@example.com", "password1", "", "198.51.100.9").ok());
    clock_.Advance(3600);
    EXPECT_TRUE(accounts().SignUp("later@example.com", "password1", "", kAddress).ok());
}

// A sign-up sent again with its Idempotency-Key (its answer lost, say) signs in to the account
// its first try made instead of finding the address taken; nothing else does.
TEST_P(ServiceTest, ASignUpSentAgainWithItsKeySignsInToTheAccountItMade) {
    auto first = accounts().SignUp("keyed@example.com", "password1", "Ann", kAddress, "key-1");
    ASSERT_TRUE(first.ok()) << first.error().message;
    // The email differs in case and still counts as the same request.
    auto again = accounts().SignUp("Keyed@example.com", "password1", "Ann", kAddress, "key-1");
    ASSERT_TRUE(again.ok()) << again.error().message;
    EXPECT_EQ(again->user.id, first->user.id);
    EXPECT_TRUE(accounts().Refresh(again->refreshToken).ok()) << "the repeat's session works";

    // Without the key, or with a different one, this is an ordinary sign-up for a taken address.
    // The right key sent with other details is refused with a code of its own and does not sign
    // in.
    EXPECT_EQ(CodeOf(accounts().SignUp("keyed@example.com", "password1", "", kAddress)), ErrorCode::EmailAlreadyInUse);
    EXPECT_EQ(CodeOf(accounts().SignUp("keyed@example.com", "password1", "", kAddress, "key-2")),
              ErrorCode::EmailAlreadyInUse);
    EXPECT_EQ(CodeOf(accounts().SignUp("keyed@example.com", "password2", "", kAddress, "key-1")),
              ErrorCode::RequestKeyReused);
    // One second past the time a key is remembered.
    clock_.Advance(testing::TestServiceSettings().requestKeySeconds + 1);
    EXPECT_EQ(CodeOf(accounts().SignUp("keyed@example.com", "password1", "", kAddress, "key-1")),
              ErrorCode::EmailAlreadyInUse)
        << "past the window the key is forgotten";
}

// One attempt to reach a path, as the user or the operator, reading or writing. "{other}" stands
// for the second user's id.
struct AccessCase {
    std::string path;  // "{me}" stands for the user's own id
    bool asOperator;
    bool writing;
    bool allowed;
};

TEST_P(ServiceTest, UsersReachOnlyTheirOwnNodeAndTheOperatorReadsEverything) {
    const auto me = SignUp("me@example.com");
    const auto other = SignUp("other@example.com");
    // Holds "o" where the attempts below write "x", so the final read shows whether a refused
    // write got through.
    ASSERT_TRUE(service_->tree()
                    .Set(Principal::User(other.user.id), {"Users", other.user.id}, R"({"name":"o"})")
                    .ok());
    // A user has their own node and what lies under it, and neither its parent nor the root. The
    // path "{me}x" checks that ids are compared whole and not by their beginning. The operator
    // reads everywhere but may not write to a user's node. The permitted writes come before the
    // reads of the same nodes, so there is something to read.
    const std::vector<AccessCase> cases = {
        {"Users/{me}", false, true, true},
        {"Users/{me}", false, false, true},
        {"Users/{me}/withdraw", false, true, true},
        {"Users/{me}/withdraw", false, false, true},
        {"Users/{other}", false, false, false},
        {"Users/{other}", false, true, false},
        {"Users/{other}/name", false, false, false},
        {"Users", false, false, false},
        {"Users", false, true, false},
        {"", false, false, false},
        {"Other/{me}", false, true, false},
        {"Users/{me}x", false, true, false},
        {"Users", true, false, true},
        {"", true, false, true},
        {"Users/{other}", true, true, false},
    };
    for (const auto& c : cases) {
        std::string path = c.path;
        // The ids are known only after signing up, so the placeholders are filled in here; 4 and 7
        // are their lengths.
        if (auto at = path.find("{me}"); at != std::string::npos) path.replace(at, 4, me.user.id);
        if (auto at = path.find("{other}"); at != std::string::npos) path.replace(at, 7, other.user.id);
        SCOPED_TRACE(c.path + (c.asOperator ? " as operator" : " as user") +
                     (c.writing ? " write" : " read"));
        const auto who = c.asOperator ? Principal::OperatorAccess() : Principal::User(me.user.id);
        const auto segments = SplitPath(path);
        const auto code = c.writing ? CodeOf(service_->tree().Set(who, segments, R"({"name":"x"})"))
                                    : CodeOf(service_->tree().Get(who, segments));
        EXPECT_EQ(code, c.allowed ? std::nullopt : std::optional(ErrorCode::PermissionDenied));
    }
    EXPECT_EQ(service_->tree().Get(Principal::OperatorAccess(), {"Users", other.user.id}).value(),
              json::parse(R"({"name":"o"})"))
        << "refused writes change nothing";
}

// A write that must fail: the path below the user's node, the raw text sent, and the code
// expected.
struct BadValueCase {
    std::vector<std::string> path;  // after Users/<me>
    std::string text;
    ErrorCode expected;
};

TEST_P(ServiceTest, BadValuesAndPathsAreRefusedAndLoseNothing) {
    const auto me = SignUp("values@example.com");
    const auto who = Principal::User(me.user.id);
    const TreePath node{"Users", me.user.id};
    // The name holds an escaped quote and backslash, so the reads at the end also check that
    // escaping survives.
    const std::string record =
        R"({"name":"a\"b\\c","email":"values@example.com","userid":")" + me.user.id + "\"}";
    ASSERT_TRUE(service_->tree().Set(who, node, record).ok());

    // Keys are checked inside a value as well as in the path. The oversized text, 262,145 spaces,
    // is not JSON either, so TooLarge shows that size is judged before parsing. Depth is limited
    // both ways: 30 segments below the node make a path of 32, and 40 nested arrays are refused
    // although the JSON is valid.
    const std::vector<BadValueCase> cases = {
        {{}, "{", ErrorCode::MalformedJson},
        {{}, "{'single':'quotes'}", ErrorCode::MalformedJson},
        {{}, R"({"a.b":1})", ErrorCode::BadPath},
        {{"a$b"}, "1", ErrorCode::BadPath},
        {{"x"}, std::string(256 * 1024 + 1, ' '), ErrorCode::TooLarge},
        {std::vector<std::string>(30, "d"), "1", ErrorCode::BadPath},
        {{}, std::string(40, '[') + std::string(40, ']'), ErrorCode::BadPath},
    };
    for (const auto& c : cases) {
        // Cut to 40 characters, or the oversized case would fill the log.
        SCOPED_TRACE(c.text.substr(0, 40));
        TreePath path = node;
        path.insert(path.end(), c.path.begin(), c.path.end());
        EXPECT_EQ(CodeOf(service_->tree().Set(who, path, c.text)), c.expected);
    }
    // Two of the refused writes went to children and the rest to the node itself or far below it;
    // the record must come back whole after all of them.
    EXPECT_EQ(service_->tree().Get(who, node).value(), json::parse(record));
    EXPECT_EQ(service_->tree().Get(who, {"Users", me.user.id, "name"}).value(), "a\"b\\c");
}

// TEST_P bodies run only for an instantiated suite, so every test of this fixture depends on this
// line.
LUDO_INSTANTIATE_FOR_BACKENDS(ServiceTest);

}  // namespace
}  // namespace ludo::service
