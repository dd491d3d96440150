// SPDX-License-Identifier: MIT
// The game as a player has it, but with an enemy that keeps still until the
// file named by TELA_CHASE exists, and then walks the shortest way to the
// player and stops beside them: a screen reader's test can then hear the enemy
// come, and the end of the game, at the moment it chooses. Only the tests
// build this program.
#include "game/board.h"
#include "ui/forms.h"
#include "window/Unit1.h"

#include <array>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <queue>
#include <vector>

namespace {

// The enemy's dice: each tick, the two rolls of one step towards the player.
class Chaser final : public tela::Random {
public:
    void watch(const Ttela& form) { form_ = &form; }

    void reseed() override
    {
        rolls_ = {0.5, 0.5};
        next_ = 0;
        const char* go = std::getenv("TELA_CHASE");
        if (form_ && go && std::filesystem::exists(go))
            step(form_->game());
    }
    double draw() override { return rolls_[next_++ % 2]; }

private:
    static double rollFor(int offset) { return offset < 0 ? 0.1 : offset == 0 ? 0.5 : 0.9; }

    // A breadth-first walk back from the player over the cells the enemy may
    // enter; the enemy takes the first step of the shortest way, and stays
    // once it is beside the player.
    void step(const tela::Game& game)
    {
        const tela::GameState& s = game.state;
        const int cols = s.colCount;
        const int rows = s.rowCount;
        int ec = -1;
        int er = -1;
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < cols; ++c)
                if (game.readCell(c, r) == tela::cell::enemy) {
                    ec = c;
                    er = r;
                }
        if (ec < 0 || std::abs(ec - s.playerCol) + std::abs(er - s.playerRow) <= 1)
            return;
        // Up, left, right and never down: a step down repeats within a tick.
        constexpr std::array<std::array<int, 2>, 3> steps {{{0, -1}, {-1, 0}, {1, 0}}};
        std::vector<int> dist(std::size_t(cols * rows), -1);
        std::queue<std::array<int, 2>> todo;
        dist[std::size_t(s.playerRow * cols + s.playerCol)] = 0;
        todo.push({s.playerCol, s.playerRow});
        while (!todo.empty()) {
            const auto [c, r] = todo.front();
            todo.pop();
            for (const auto& [dc, dr] : steps) {
                // The enemy would come from (pc, pr) with the step (dc, dr).
                const int pc = c - dc;
                const int pr = r - dr;
                if (pc < 0 || pr < 0 || pc > 18 || pr > 16 || game.readCell(pc, pr) == tela::cell::wall)
                    continue;
                int& d = dist[std::size_t(pr * cols + pc)];
                if (d >= 0)
                    continue;
                d = dist[std::size_t(r * cols + c)] + 1;
                todo.push({pc, pr});
            }
        }
        for (const auto& [dc, dr] : steps) {
            const int tc = ec + dc;
            const int tr = er + dr;
            if (tc < 0 || tr < 0 || tc >= cols || tr >= rows)
                continue;
            const int here = dist[std::size_t(er * cols + ec)];
            if (here > 0 && dist[std::size_t(tr * cols + tc)] == here - 1) {
                rolls_ = {rollFor(dc), rollFor(dr)};
                return;
            }
        }
    }

    const Ttela* form_ = nullptr;
    std::array<double, 2> rolls_ {0.5, 0.5};
    int next_ = 0;
};

} // namespace

int main(int argc, char** argv)
{
    ui::TApplication application;
    application.SetToolkitArguments(std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc));
    application.Initialize();
    auto chaser = std::make_unique<Chaser>();
    Chaser& dice = *chaser;
    dice.watch(application.CreateForm<Ttela>(std::move(chaser)));
    application.Run();
    return 0;
}
