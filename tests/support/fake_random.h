// SPDX-License-Identifier: MIT
// The dice every test and benchmark plays with, in place of the clock's: the
// rolls are the ones a script gives, or the numbers of a fixed seed, so the
// enemy's path is known in advance or replays exactly.
#pragma once

#include "game/board.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace tela::testing {

// One enemy step's offsets, each -1, 0 or +1.
struct Step {
    int dx = 0;
    int dy = 0;
};

// Hands out the rolls scripted, in order, and counts the re-seeds. Once the
// script has run out it fails the test, or, for a game left to run, starts
// over. Made by `seeded`, it hands out the numbers of a SplitMix64 from that
// seed instead, as many as asked for. Drawing never allocates, so a benchmark
// can count a tick's allocations.
class ScriptedRandom : public Random {
public:
    enum class AtEnd { fail, repeat };

    ScriptedRandom() = default;
    explicit ScriptedRandom(std::vector<double> script, AtEnd atEnd = AtEnd::fail)
        : rolls(std::move(script))
        , atEnd_(atEnd)
    {
    }
    // Dice for a game left to run: these steps again and again.
    static std::unique_ptr<ScriptedRandom> repeating(std::initializer_list<Step> steps)
    {
        return std::make_unique<ScriptedRandom>(rollsFor(steps), AtEnd::repeat);
    }
    // Dice for a long random game that must replay exactly. Re-seeding from the
    // clock would make it unrepeatable, so a re-seed is only counted.
    static ScriptedRandom seeded(std::uint64_t seed)
    {
        ScriptedRandom dice;
        dice.seeded_ = true;
        dice.numbers_.seed(seed);
        return dice;
    }

    void reseed() override { ++reseeds; }
    double draw() override
    {
        double roll = 0;
        if (seeded_) {
            roll = numbers_.nextUnit();
        } else {
            if (drawn == rolls.size()) {
                if (atEnd_ == AtEnd::fail || rolls.empty())
                    throw std::logic_error("the test scripted too few rolls");
                drawn = 0;
            }
            roll = rolls[drawn++];
        }
        lastTwo = {lastTwo[1], roll};
        ++draws;
        return roll;
    }
    // The seeded dice's next raw number, for the choices a test makes beside
    // the rolls (which key a random player types).
    std::uint64_t next() { return numbers_.next(); }

    // A roll that gives each offset: -1, 0 or +1.
    static double rollFor(int offset) { return offset < 0 ? 0.1 : offset == 0 ? 0.5 : 0.9; }
    static std::vector<double> rollsFor(std::initializer_list<Step> steps)
    {
        std::vector<double> out;
        for (const Step& step : steps) {
            out.push_back(rollFor(step.dx));
            out.push_back(rollFor(step.dy));
        }
        return out;
    }
    // Adds one step to the script.
    void push(int dx, int dy)
    {
        rolls.push_back(rollFor(dx));
        rolls.push_back(rollFor(dy));
    }
    bool allDrawn() const { return drawn == rolls.size(); }

    std::vector<double> rolls;
    std::size_t drawn = 0;
    int reseeds = 0;
    // Every roll handed out, and the last two of them: an enemy step's column
    // roll and its row roll.
    long draws = 0;
    std::array<double, 2> lastTwo {};

private:
    AtEnd atEnd_ = AtEnd::fail;
    bool seeded_ = false;
    SplitMix64 numbers_;
};

// The same, and it writes down the order of the calls: "r" for a re-seed, "d"
// for a draw.
class TracingRandom : public ScriptedRandom {
public:
    void reseed() override
    {
        trace += 'r';
        ScriptedRandom::reseed();
    }
    double draw() override
    {
        trace += 'd';
        return ScriptedRandom::draw();
    }

    std::string trace;
};

} // namespace tela::testing
