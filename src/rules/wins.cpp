/*
 * Turns the counts of tokens home into an ordered list of effects, the turn that follows and
 * whether the match is over. DetectWinners returns at once when no colour is finished; otherwise a
 * one-use Check picks the routine for the mode and works on its own copies. The result carries no
 * winner flags, so a caller learns of new winners from the ShowWinner effects.
 */
#include "rules/wins.h"

#include <algorithm>
#include <initializer_list>

#include "rules/mode.h"

namespace rules {

namespace {

// One end-of-turn check, recording what it shows as it goes: a colour shown as a winner
// early in the check counts as having won for the rest of it.
class Check {
public:
    Check(std::int32_t mode, const std::array<std::int32_t, 4>& inHouse, const std::array<bool, 4>& won,
          std::optional<Colour> turn)
        : mode_(mode), inHouse_(inHouse), won_(won) {
        result_.turn = turn;
    }

    WinCheck Run() && {
        // The checks differ by how many winners end the match.
        const Mode* mode = ModeOf(mode_);
        // An unknown mode counts as zero winners and gives no effects, with the turn unchanged.
        // One winner covers both the two-person match and the one against the computer, which
        // share red and yellow.
        switch (mode ? mode->winnersToEnd : 0) {
            case 1: TwoColours(); break;
            case 2: ThreeColours(); break;
            case 3: FourColours(); break;
            default: break;
        }
        return std::move(result_);
    }

private:
    bool finished(Colour c) const { return Finished(inHouse_[static_cast<std::size_t>(Index(c))]); }
    bool won(Colour c) const { return won_[static_cast<std::size_t>(Index(c))]; }
    std::optional<Colour> next(Colour c) const { return Successor(c, mode_); }
    // How many colours, other than those given, have all four tokens home.
    int FinishedBesides(std::initializer_list<Colour> except) const {
        int count = 0;
        for (Colour o : kColours)
            if (std::find(except.begin(), except.end(), o) == except.end() && finished(o)) ++count;
        return count;
    }

    void Emit(WinEffect::Kind kind, Colour c = Colour::Red) { result_.effects.push_back({kind, c}); }
    void Show(Colour c) {
        Emit(WinEffect::Kind::ShowWinner, c);
        won_[static_cast<std::size_t>(Index(c))] = true;
    }
    void Announce(Colour c) {
        // The sound must be decided before Show, which marks the colour as won; a colour shown
        // again thus gets its screen and video but no sound.
        if (!won(c)) Emit(WinEffect::Kind::WinSound);
        Show(c);
        Emit(WinEffect::Kind::RequestVideo);
    }
    void End() {
        Emit(WinEffect::Kind::EndMatch);
        result_.ended = true;
    }

    void TwoColours() {
        for (Colour c : {Colour::Red, Colour::Yellow}) {
            const Colour other = c == Colour::Red ? Colour::Yellow : Colour::Red;
            // Needs exactly one of the two finished, and on its own turn; the turn then stays with
            // the winner.
            if (!finished(c) || finished(other) || result_.turn != c) continue;
            // The sound plays even for a screen already shown.
            Emit(WinEffect::Kind::WinSound);
            Show(c);
            End();
            Emit(WinEffect::Kind::RequestVideo);
            return;
        }
    }

    void ThreeColours() {
        // Fires only while a single colour is finished, so moving the turn inside the loop cannot
        // make a second colour match.
        for (Colour c : {Colour::Red, Colour::Green, Colour::Yellow})
            if (finished(c) && FinishedBesides({c}) == 0 && result_.turn == c) {
                Announce(c);
                result_.turn = next(c);
            }
        constexpr std::array<std::array<Colour, 3>, 3> pairs{{
            {Colour::Green, Colour::Red, Colour::Yellow},
            {Colour::Yellow, Colour::Green, Colour::Red},
            {Colour::Red, Colour::Yellow, Colour::Green},
        }};
        // Exactly two finished colours end the match, whoever's turn it is. If green had won and
        // red now finishes, the sound plays once, for red, then green and red are both shown, in
        // that order.
        for (const auto& [a, b, third] : pairs) {
            if (!finished(a) || !finished(b) || finished(third)) continue;
            for (Colour w : {a, b})
                if (!won(w)) Emit(WinEffect::Kind::WinSound);
            Show(a);
            Show(b);
            Emit(WinEffect::Kind::RequestVideo);
            End();
            return;
        }
    }

    void FourColours() {
        for (Colour c : kColours)
            if (finished(c) && FinishedBesides({c}) == 0 && result_.turn == c) {
                Announce(c);
                result_.turn = next(c);
            }
        // Handles exactly two finished colours, one of them already a winner. The turn must skip f
        // as well as c: if it landed on f, a later pass with the roles swapped could announce f in
        // the same check.
        for (Colour f : kColours) {
            if (!won(f)) continue;
            for (Colour c : kColours)
                if (c != f && finished(c) && FinishedBesides({c, f}) == 0 && result_.turn == c) {
                    Announce(c);
                    result_.turn = next(c) == f ? next(f) : next(c);
                }
        }
        for (Colour f1 : kColours)
            for (Colour f2 : kColours) {
                // Takes each pair of winners once; the third finished colour ends the match on its
                // own turn.
                if (Index(f2) <= Index(f1) || !won(f1) || !won(f2)) continue;
                for (Colour c : kColours)
                    if (c != f1 && c != f2 && finished(c) && FinishedBesides({c, f1, f2}) == 0 && result_.turn == c) {
                        Announce(c);
                        End();
                        return;
                    }
            }
    }

    std::int32_t mode_;
    std::array<std::int32_t, 4> inHouse_;
    std::array<bool, 4> won_;
    WinCheck result_;
};

}  // namespace

WinCheck DetectWinners(std::int32_t mode, const std::array<std::int32_t, 4>& inHouse, const std::array<bool, 4>& won,
                       std::optional<Colour> turn) {
    // Every check starts from a finished colour: most turns end with none.
    if (std::none_of(inHouse.begin(), inHouse.end(), Finished)) return {{}, turn, false};
    return Check(mode, inHouse, won, turn).Run();
}

}  // namespace rules
