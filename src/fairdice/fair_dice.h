#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ludo::fairdice {

using Seed = std::array<std::uint8_t, 32>;

// 32 bytes from the system's secure generator.
Seed DrawSeed();

// SHA-256 of the seed: published before the first roll, so the seed cannot be changed later.
std::string Commitment(const Seed& seed);

// Roll `index` (0, 1, 2, ...): the first byte below 252 of HMAC-SHA256(seed, "<index>"), mod 6,
// plus 1; if every byte is 252 or more, the messages "<index>:1", "<index>:2", ... follow.
// 252 is the largest multiple of 6 below 256, so every face is equally likely.
int Roll(const Seed& seed, std::uint64_t index);

// The steps of Roll, open so each can be checked on its own.
std::string RollMessage(std::uint64_t index, std::uint64_t attempt);
std::optional<int> FaceOf(const std::array<std::uint8_t, 32>& mac);

std::string ToHex(const Seed& seed);
std::optional<Seed> SeedFromHex(std::string_view hex);

// What a check of a revealed seed found.
struct Verdict {
    bool commitmentMatches = false;
    std::optional<std::size_t> firstWrongRoll;  // the index of the first roll that differs
    bool ok() const { return commitmentMatches && !firstWrongRoll; }
};
Verdict Verify(const Seed& seed, std::string_view commitment, const std::vector<int>& rolls);

}  // namespace ludo::fairdice
