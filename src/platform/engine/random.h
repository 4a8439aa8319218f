#pragma once

#include <algorithm>
#include <deque>
#include <random>
#include <vector>

namespace engine {

// Values that scripts and tests put in front of the generators, drawn in order.
class RiggedValues {
public:
    void Push(int value) { values_.push_back(value); }
    // Puts `values` in front of those waiting, in their order: a restored match's own draws
    // come before any that a script rigged for later.
    void PutFirst(const std::vector<int>& values) { values_.insert(values_.begin(), values.begin(), values.end()); }
    // Forgets the first `count` values (or all when fewer wait).
    void DropFirst(std::size_t count) {
        values_.erase(values_.begin(), values_.begin() + static_cast<long>(std::min(count, values_.size())));
    }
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
    explicit Random(RiggedValues* rigged = nullptr) : Random(rigged, std::random_device{}()) {}
    // Seeded as chosen, without asking the device for a seed.
    Random(RiggedValues* rigged, unsigned seed) : rigged_(rigged), generator_(seed) {}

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
