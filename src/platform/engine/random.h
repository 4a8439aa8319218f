#pragma once

#include <deque>
#include <random>

namespace engine {

// Values that scripts and tests put in front of the generators, drawn in order.
class RiggedValues {
public:
    void Push(int value) { values_.push_back(value); }
    bool empty() const { return values_.empty(); }
    int Pop() {
        const int v = values_.front();
        values_.pop_front();
        return v;
    }
    void Clear() { values_.clear(); }

private:
    std::deque<int> values_;
};

// A pseudo-random generator with the default, unchosen seeding; rigged values come first.
class Random {
public:
    explicit Random(RiggedValues* rigged = nullptr) : rigged_(rigged), generator_(std::random_device{}()) {}

    // An integer from min (included) to max (excluded).
    int Range(int min, int max) {
        while (rigged_ && !rigged_->empty()) {
            const int v = rigged_->Pop();
            if (v >= min && v < max) return v;
        }
        return std::uniform_int_distribution<int>(min, max - 1)(generator_);
    }

    void Seed(unsigned seed) { generator_.seed(seed); }

private:
    RiggedValues* rigged_;
    std::mt19937 generator_;
};

}  // namespace engine
