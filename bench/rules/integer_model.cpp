#include "integer_model.h"

namespace integer_model {

namespace {

constexpr int kHome = 57;      // steps of a token in the final square
constexpr int kRingSteps = 51; // ring squares a token walks before its house
constexpr int kComputerMode = 5;

// Who plays after each colour, by mode 2 to 5; -1 for a colour without turns.
constexpr int kNext[4][4] = {
    {2, -1, 0, -1},  // mode 2: red and yellow
    {1, 2, 0, -1},   // mode 3: red, green, yellow
    {1, 2, 3, 0},    // mode 4: everyone
    {2, -1, 0, -1},  // mode 5: yellow against the computer's red
};
// The winners that end a match, by mode.
constexpr int kWinnersToEnd[4] = {1, 2, 3, 1};

int Next(const Match& m, int colour) { return kNext[m.mode - 2][colour]; }

bool MayMove(int steps, int roll) {
    if (steps >= 1 && steps < kHome) return roll <= kHome - steps;
    return steps == 0 && roll == 6;
}

// The computer's pick: the first token on the track that may move; else, on a six, the first
// yard token whose lower tokens are all home, passing over one whose lower tokens are on the track.
int ComputerPick(const std::array<int, 4>& steps, int roll) {
    for (int k = 0; k < 4; ++k)
        if (steps[k] >= 1 && MayMove(steps[k], roll)) return k;
    if (roll != 6) return -1;
    for (int k = 0; k < 4; ++k) {
        if (steps[k] != 0) continue;
        bool lowerOnTrack = false, lowerAllHome = true;
        for (int j = 0; j < k; ++j) {
            lowerOnTrack = lowerOnTrack || (steps[j] >= 1 && steps[j] < kHome);
            lowerAllHome = lowerAllHome && steps[j] == kHome;
        }
        if (!lowerOnTrack && lowerAllHome) return k;
    }
    return -1;
}

bool AllHome(const std::array<int, 4>& steps) {
    return steps[0] == kHome && steps[1] == kHome && steps[2] == kHome && steps[3] == kHome;
}

// The ring square (0 to 51) under a token, or -1 off the ring.
int RingSquare(int colour, int steps) {
    if (steps < 1 || steps > kRingSteps) return -1;
    return (13 * colour + steps - 1) % 52;
}

bool Safe(int ring) { return ring % 13 == 0 || ring % 13 == 8; }

// A finished colour is placed on its turn, which then goes to the next colour that has not won.
void CheckWinner(Match& m) {
    const int c = m.turn;
    if (!AllHome(m.steps[c])) return;
    if (m.places[c] == 0) {
        m.places[c] = ++m.winners;
        if (m.winners == kWinnersToEnd[m.mode - 2]) {
            m.ended = true;
            return;
        }
    }
    int next = Next(m, c);
    while (m.places[next] != 0) next = Next(m, next);
    m.turn = next;
}

// Opponents on the last mover's square, unless it is safe, go back to their yards; the mover plays again.
void Capture(Match& m) {
    if (m.lastColour < 0) return;
    const int ring = RingSquare(m.lastColour, m.steps[m.lastColour][m.lastToken]);
    if (ring < 0 || Safe(ring)) return;
    for (int o = 0; o < 4; ++o) {
        if (o == m.lastColour || Next(m, o) < 0) continue;
        for (int k = 0; k < 4; ++k)
            if (RingSquare(o, m.steps[o][k]) == ring) {
                m.steps[o][k] = 0;
                m.turn = m.lastColour;
            }
    }
}

}  // namespace

Match NewMatch(int mode) {
    Match m;
    m.mode = mode;
    if (mode >= 2 && mode <= kComputerMode) m.turn = mode == kComputerMode ? 2 : 0;
    return m;
}

unsigned Offered(const Match& m, int roll) {
    if (m.ended || m.turn < 0) return 0;
    const auto& own = m.steps[m.turn];
    if (m.mode == kComputerMode && m.turn == 0) {
        const int pick = ComputerPick(own, roll);
        return pick < 0 ? 0u : 1u << pick;
    }
    unsigned offered = 0;
    for (int k = 0; k < 4; ++k)
        if (MayMove(own[k], roll)) offered |= 1u << k;
    return offered;
}

void Play(Match& m, int roll, int token) {
    const int c = m.turn;
    if (token < 0) {
        m.turn = Next(m, c);
    } else {
        int& steps = m.steps[c][token];
        if (steps == 0) {
            steps = 1;
            m.lastColour = c;
            m.lastToken = token;
        } else {
            steps += roll;
            if (steps != kHome) {
                m.lastColour = c;
                m.lastToken = token;
                if (roll != 6) m.turn = Next(m, c);
            }
        }
    }
    CheckWinner(m);
    Capture(m);
}

}  // namespace integer_model
