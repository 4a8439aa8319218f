// The hard computer against the easy one and against random choices: seeded 2-player
// matches, the hard side playing red in half of them and yellow in the other half (red
// opens), each side's pick made by its own chooser. Prints "hard vs easy: W of N won" and the
// 95% Wilson interval of the share.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>

#include "rules/strength.h"

namespace {

enum class Side { Easy, Hard, Random };

// One turn of the side whose turn it is: Easy passes where its rule picks nothing, as the
// computer does; Random takes any token the roll lets move.
rules::Turn PlayAs(Side side, const rules::MatchState& s, std::int32_t roll, std::mt19937& rng) {
    if (side == Side::Easy) return rules::PlayForComputer(s, roll);
    std::optional<int> pick;
    if (side == Side::Hard) {
        pick = rules::HardChoice(s, roll);
    } else {
        const auto offers = rules::Offers(s.steps[static_cast<std::size_t>(rules::Index(*s.turn))], roll);
        int count = 0;
        for (bool o : offers) count += o;
        if (count > 0) {
            int nth = std::uniform_int_distribution<int>(1, count)(rng);
            for (int k = 1; k <= rules::kTokensPerColour; ++k)
                if (offers[static_cast<std::size_t>(k - 1)] && --nth == 0) pick = k;
        }
    }
    return pick ? rules::PlayToken(s, roll, *pick) : rules::Play(s, roll);
}

// Whether the hard side (playing `hardColour`) places first in a match from this seed.
bool HardWins(Side opponent, rules::Colour hardColour, unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_int_distribution<std::int32_t> die(1, 6);
    rules::MatchState s = rules::NewMatch(2);
    for (int turn = 0; turn < 100000 && !s.ended; ++turn) {
        const Side side = *s.turn == hardColour ? Side::Hard : opponent;
        s = PlayAs(side, s, die(rng), rng).next;
    }
    return s.places[static_cast<std::size_t>(rules::Index(hardColour))] == 1;
}

void Report(const char* name, Side opponent, int matches) {
    int won = 0;
    for (int i = 0; i < matches; ++i)
        won += HardWins(opponent, i % 2 == 0 ? rules::Colour::Red : rules::Colour::Yellow, 1000u + static_cast<unsigned>(i));
    const double n = matches, p = won / n, z = 1.96;
    const double centre = (p + z * z / (2 * n)) / (1 + z * z / n);
    const double half = z * std::sqrt(p * (1 - p) / n + z * z / (4 * n * n)) / (1 + z * z / n);
    std::printf("hard vs %s: %d of %d won (%.1f%%, 95%% interval %.1f%% to %.1f%%)\n", name, won, matches, 100 * p,
                100 * (centre - half), 100 * (centre + half));
}

}  // namespace

int main(int argc, char** argv) {
    const int matches = argc > 1 ? std::atoi(argv[1]) : 10000;
    if (matches <= 0) {
        std::fprintf(stderr, "usage: %s [matches > 0]\n", argv[0]);
        return 2;
    }
    Report("easy", Side::Easy, matches);
    Report("random", Side::Random, matches);
    return 0;
}
