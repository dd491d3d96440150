// SPDX-License-Identifier: MIT
// The game's speed and its sound cues on the headless back end: the tick's
// cadence at each speed on the virtual clock, a change taking effect at the
// next tick, and the cues the back end is asked to play for what each tick
// did.
#include "tests/support/fake_random.h"
#include "ui/headless/headless.h"
#include "ui/settings.h"
#include "window/Unit1.h"
#include "window/cues.h"
#include "window/speed.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace {

namespace hl = ui::headless;
using tela::testing::ScriptedRandom;
using tela::testing::Step;
using ui::TCue;
using ui::TCueKind;

constexpr int vkF8 = ui::vkF1 + 7;
constexpr int vkF9 = ui::vkF1 + 8;

std::vector<std::string> announcements()
{
    std::vector<std::string> said;
    for (const hl::Notice& notice : hl::notices())
        if (notice.kind == hl::Notice::Kind::Announcement)
            said.push_back(notice.text);
    return said;
}

} // namespace

namespace ui {
void PrintTo(const TCue& cue, std::ostream* out)
{
    static const char* const kinds[] = {"Roll", "Dot", "Blocked", "Beside", "Pause", "PlayOn", "End"};
    *out << kinds[int(cue.kind)] << "(pan " << cue.pan << ", pitch " << cue.pitch << ", level " << cue.level
         << ")";
}
} // namespace ui

namespace {

class Play : public ::testing::Test {
protected:
    Play() { app.Initialize(); }

    Ttela& started(PlayOptions options = {}, std::vector<Step> dice = {{0, 0}})
    {
        auto random
            = std::make_unique<ScriptedRandom>(ScriptedRandom::rollsFor({}), ScriptedRandom::AtEnd::repeat);
        for (const Step& step : dice)
            random->push(step.dx, step.dy);
        Ttela& form = app.CreateForm<Ttela>(std::unique_ptr<tela::Random>(std::move(random)), options);
        form.Show();
        hl::processPending();
        return form;
    }

    // When the next `count` ticks come, in ms from now: each tick writes the
    // enemy's roll to the log.
    static std::vector<long long> tickTimes(const Ttela& form, int count)
    {
        std::vector<long long> times;
        const long long start = hl::now();
        int lines = form.log.Lines().Count();
        while (int(times.size()) < count) {
            hl::advance(1);
            if (form.log.Lines().Count() != lines) {
                lines = form.log.Lines().Count();
                times.push_back(hl::now() - start);
            }
            if (hl::now() - start > 100000)
                break;
        }
        return times;
    }

    ui::TApplication app;
};

// --- Speed --------------------------------------------------------------------

struct CadenceCase {
    const char* name;
    // What the settings' store holds when the game starts, if anything.
    std::optional<std::string> stored;
    std::optional<int> option;
    int intervalMs;
};

class Cadence : public Play, public ::testing::WithParamInterface<CadenceCase> { };

TEST_P(Cadence, ticksEveryIntervalFromTheStart)
{
    const CadenceCase& c = GetParam();
    hl::setStoredSettings(c.stored);
    Ttela& form = started({c.option, false});
    const std::vector<long long> times = tickTimes(form, 12);
    ASSERT_EQ(times.size(), 12u);
    for (std::size_t i = 0; i < times.size(); ++i)
        EXPECT_EQ(times[i], (long long)(i + 1) * c.intervalMs) << "tick " << i + 1;
    EXPECT_EQ(form.Kronos.Interval(), c.intervalMs);
    // Starting at a speed says nothing, and writes nothing.
    EXPECT_EQ(hl::settingsWrites(), 0);
}

INSTANTIATE_TEST_SUITE_P(Speeds, Cadence,
    ::testing::Values(CadenceCase {"normalByDefault", std::nullopt, std::nullopt, 300},
        CadenceCase {"slowerFromTheCommandLine", std::nullopt, 1, 450},
        CadenceCase {"slowFromTheCommandLine", std::nullopt, 2, 600},
        CadenceCase {"slowestFromTheCommandLine", std::nullopt, 3, 900},
        CadenceCase {"slowRemembered", "version=1\nspeed=slow\n", std::nullopt, 600},
        CadenceCase {"theCommandLineOverWhatIsRemembered", "version=1\nspeed=slowest\n", 0, 300},
        CadenceCase {"aDamagedSpeedIsNormal", "version=1\nspeed=fast\n", std::nullopt, 300}),
    [](const auto& info) { return std::string(info.param.name); });

struct ChangeCase {
    int from;
    bool faster;
    const char* said;
    int toMs;
};

class SpeedChange : public Play, public ::testing::WithParamInterface<ChangeCase> { };

// The tick already waited for comes when it was due at the old speed; the
// ones after it come at the new one. The change is said and remembered.
TEST_P(SpeedChange, takesEffectFromTheNextTick)
{
    const ChangeCase& c = GetParam();
    Ttela& form = started({c.from, false});
    const int fromMs = tela::speed::speeds[std::size_t(c.from)].intervalMs;
    hl::advance(fromMs / 3);
    hl::clearNotices();
    hl::typeKey(form, vkF9, c.faster ? ui::ssShift : 0);

    EXPECT_EQ(announcements(), std::vector<std::string> {c.said});
    const std::vector<long long> times = tickTimes(form, 3);
    const long long next = fromMs - fromMs / 3;
    EXPECT_EQ(times, (std::vector<long long> {next, next + c.toMs, next + 2 * c.toMs}));
    // The next game starts at the speed chosen.
    const std::string name = std::string(c.said).substr(std::string("speed: ").size());
    const std::vector<ui::TSettingChoices> known
        = {{"speed", {"normal", "slower", "slow", "slowest"}}, {"sound", {"off", "on"}}};
    EXPECT_EQ(ui::parseSettings(hl::storedSettings().value_or("version=1\n"), known).values[0], name);
    // The key typed nothing: the player still stands where the game began.
    EXPECT_EQ(form.game().state.direction, tela::dir::start);
}

INSTANTIATE_TEST_SUITE_P(Keys, SpeedChange,
    ::testing::Values(ChangeCase {0, false, "speed: slower", 450}, ChangeCase {1, false, "speed: slow", 600},
        ChangeCase {2, false, "speed: slowest", 900}, ChangeCase {3, false, "speed: normal", 300},
        ChangeCase {0, true, "speed: slowest", 900}, ChangeCase {3, true, "speed: slow", 600},
        ChangeCase {1, true, "speed: normal", 300}));

// Pressed again and again, the key cannot hold the enemy still: the ticks
// keep coming at the old speed's times until one has passed.
TEST_F(Play, aKeyHeldDownDoesNotPutTheTickOff)
{
    Ttela& form = started();
    for (int i = 0; i < 8; ++i) {
        hl::advance(30);
        hl::typeKey(form, vkF9);
        hl::typeKey(form, vkF9, ui::ssShift);
    }
    // Back to normal, 240 ms on; the tick is due at 300.
    EXPECT_EQ(tickTimes(form, 2), (std::vector<long long> {60, 360}));
}

// A speed chosen during the pause holds from playing on, a whole new
// interval after it.
TEST_F(Play, aSpeedChosenInThePauseCountsFromPlayingOn)
{
    Ttela& form = started();
    hl::advance(100);
    hl::typeKey(form, vkF8);
    hl::advance(1000);
    hl::typeKey(form, vkF9);
    hl::typeKey(form, vkF9);
    hl::typeKey(form, vkF8);
    EXPECT_EQ(tickTimes(form, 2), (std::vector<long long> {600, 1200}));
}

// --- Sound cues -------------------------------------------------------------------

// A cue with only its kind: played in the middle, at the kind's own pitch,
// at full level.
TCue plain(TCueKind kind)
{
    return TCue {kind};
}

struct Keyed {
    // Typed just before this tick (counting from 1).
    int beforeTick;
    int key;
    ui::TShiftState shift = 0;
};

struct CueCase {
    const char* name;
    // The enemy's steps, from its start at column 18, row 8 (counted from 1).
    std::vector<Step> dice;
    std::vector<Keyed> keys;
    int ticks;
    // What the last tick asked the back end to play, together.
    std::vector<TCue> last;
};

class Cues : public Play, public ::testing::WithParamInterface<CueCase> { };

TEST_P(Cues, eachTickPlaysWhatItDid)
{
    const CueCase& c = GetParam();
    Ttela& form = started({std::nullopt, true}, c.dice);
    ASSERT_TRUE(hl::soundOpened());
    for (int tick = 1; tick <= c.ticks; ++tick) {
        for (const Keyed& k : c.keys)
            if (k.beforeTick == tick)
                hl::typeKey(form, k.key, k.shift);
        hl::clearPlayed();
        hl::advance(300);
        // One tick, one call: every cue of it starts together.
        ASSERT_EQ(hl::played().size(), 1u) << "tick " << tick;
        EXPECT_EQ(hl::played()[0].at, hl::now());
    }
    EXPECT_EQ(hl::played().back().cues, c.last);
}

// The board as the game starts: the player at column 11 of the top row, the
// enemy at column 18, row 8, walls in every odd row from column 8 to 14 and
// down columns 6 and 16 of the even ones.
INSTANTIATE_TEST_SUITE_P(Table, Cues,
    ::testing::Values(
        // Seven to the right and seven below.
        CueCase {"enemyRightAndBelow", {{0, 0}}, {}, 1, {tela::cues::roll(7, 7)}},
        // The player walks left to column 7 and down it to row 11.
        CueCase {"enemyRightAndAbove", {{0, 0}}, {{1, 'A'}, {5, 'S'}}, 14,
            {plain(TCueKind::Dot), tela::cues::roll(11, -3)}},
        // The player walks right to column 15; the enemy up and left to column
        // 15, row 5, where a wall stops it.
        CueCase {"enemyStraightBelow", {{-1, -1}}, {{1, 'D'}}, 6, {tela::cues::roll(0, 4)}},
        // Then the enemy walks left along row 5 to column 7.
        CueCase {"enemyLeftAndBelow",
            {{-1, -1}, {-1, -1}, {-1, -1}, {-1, 0}, {-1, 0}, {-1, 0}, {-1, 0}, {-1, 0}, {-1, 0}, {-1, 0},
                {-1, 0}},
            {{1, 'D'}}, 11, {tela::cues::roll(-8, 4)}},
        // Or up column 15 to the player.
        CueCase {"enemyComingBeside", {{-1, -1}, {-1, -1}, {-1, -1}, {0, -1}, {0, -1}, {0, -1}}, {{1, 'D'}},
            6, {tela::cues::roll(0, 1), plain(TCueKind::Beside)}},
        CueCase {
            "aStepThatClearsADot", {{0, 0}}, {{1, 'D'}}, 1, {plain(TCueKind::Dot), tela::cues::roll(6, 7)}},
        // Back onto the cell it cleared: nothing to clear, nothing heard but the roll.
        CueCase {"aStepOntoACleared", {{0, 0}}, {{1, 'D'}, {2, 'A'}}, 2, {tela::cues::roll(7, 7)}},
        // Down from the start is a wall.
        CueCase {
            "aStepIntoAWall", {{0, 0}}, {{1, 'S'}}, 1, {plain(TCueKind::Blocked), tela::cues::roll(7, 7)}},
        CueCase {
            "aStepOverTheEdge", {{0, 0}}, {{1, 'W'}}, 1, {plain(TCueKind::Blocked), tela::cues::roll(7, 7)}},
        // Pushing on against it is heard once, when the wall is met.
        CueCase {"pushingOnAgainstAWall", {{0, 0}}, {{1, 'S'}}, 3, {tela::cues::roll(7, 7)}},
        CueCase {"aWallMetAgainAfterAStep", {{0, 0}}, {{1, 'S'}, {2, 'D'}, {3, 'A'}, {4, 'S'}}, 4,
            {plain(TCueKind::Blocked), tela::cues::roll(7, 7)}},
        // Any other letter stops the player: standing is not a blocked step.
        CueCase {"standingStill", {{0, 0}}, {{1, 'S'}, {2, 'x'}}, 2, {tela::cues::roll(7, 7)}}),
    [](const auto& info) { return std::string(info.param.name); });

// Across the board the roll says where the enemy is: left or right, above or
// below, and nearer or farther.
struct RollCase {
    int dcol;
    int drow;
    double pan;
    double pitch;
};

class Roll : public ::testing::TestWithParam<RollCase> { };

TEST_P(Roll, standsWhereTheEnemyDoes)
{
    const RollCase& c = GetParam();
    const TCue cue = tela::cues::roll(c.dcol, c.drow);
    EXPECT_EQ(cue.kind, TCueKind::Roll);
    EXPECT_DOUBLE_EQ(cue.pan, c.pan);
    EXPECT_DOUBLE_EQ(cue.pitch, c.pitch);
    EXPECT_GT(cue.level, 0.2);
    EXPECT_LE(cue.level, 1.0);
    const int steps = std::abs(c.dcol) + std::abs(c.drow);
    if (steps == 1) {
        EXPECT_DOUBLE_EQ(cue.level, 1.0);
    }
    // One step farther along the same line is quieter, until the far end.
    const TCue farther
        = tela::cues::roll(c.dcol + (c.dcol > 0) - (c.dcol < 0), c.drow + (c.drow > 0) - (c.drow < 0));
    if (steps < 18) {
        EXPECT_LT(farther.level, cue.level);
    }
}

INSTANTIATE_TEST_SUITE_P(AroundThePlayer, Roll,
    ::testing::Values(RollCase {-1, 0, -0.1, 0}, RollCase {1, 0, 0.1, 0}, RollCase {0, -1, 0, 1},
        RollCase {0, 1, 0, -1}, RollCase {-5, -5, -0.5, 5}, RollCase {5, 5, 0.5, -5}, RollCase {10, 0, 1, 0},
        RollCase {-19, 0, -1, 0}, RollCase {17, -17, 1, 17}, RollCase {-3, 16, -0.3, -16}),
    [](const auto& info) {
        const auto way = [](int n, const char* less, const char* more) {
            return n == 0 ? std::string() : std::to_string(std::abs(n)) + (n < 0 ? less : more);
        };
        return way(info.param.dcol, "left", "right") + way(info.param.drow, "up", "down");
    });

TEST_F(Play, thePauseAndPlayingOnEachSoundTheirOwn)
{
    Ttela& form = started({std::nullopt, true});
    hl::advance(100);
    hl::clearPlayed();
    hl::typeKey(form, vkF8);
    hl::typeKey(form, ui::vkPause);
    ASSERT_EQ(hl::played().size(), 2u);
    EXPECT_EQ(hl::played()[0].cues, std::vector<TCue> {plain(TCueKind::Pause)});
    EXPECT_EQ(hl::played()[1].cues, std::vector<TCue> {plain(TCueKind::PlayOn)});
}

TEST_F(Play, theEndSoundsBeforeItsBox)
{
    // The player walks into the enemy standing at column 15, row 5.
    Ttela& form = started({std::nullopt, true}, {{-1, -1}, {-1, -1}, {-1, -1}, {0, 0}});
    std::vector<hl::Played> atTheBox;
    hl::answerBoxes([&](const hl::Box&) { atTheBox = hl::played(); });
    hl::typeKey(form, 'D');
    hl::advance(4 * 300);
    hl::typeKey(form, 'S');
    hl::advance(4 * 300);
    ASSERT_FALSE(atTheBox.empty());
    EXPECT_EQ(atTheBox.back().cues, std::vector<TCue> {plain(TCueKind::End)});
    EXPECT_EQ(hl::boxes().size(), 1u);
}

// Sound is off unless asked for: the platform's audio is never opened, and
// nothing is played, for a whole game of keys.
TEST_F(Play, offByDefaultNothingIsOpened)
{
    Ttela& form = started();
    for (const int key : {int('D'), vkF8, vkF8, int('S'), vkF9, int('A')}) {
        hl::typeKey(form, key);
        hl::advance(450);
    }
    EXPECT_FALSE(hl::soundOpened());
    EXPECT_TRUE(hl::played().empty());
    EXPECT_FALSE(form.SoundOn());
}

TEST_F(Play, shiftF8TurnsItOnAndOffAndItIsRemembered)
{
    Ttela& form = started();
    hl::typeKey(form, vkF8, ui::ssShift);
    EXPECT_TRUE(hl::soundOpened());
    EXPECT_FALSE(form.Paused());
    hl::advance(300);
    EXPECT_EQ(hl::played().size(), 1u);
    EXPECT_EQ(hl::storedSettings(), "version=1\nspeed=normal\nsound=on\n");

    hl::typeKey(form, vkF8, ui::ssShift);
    // Off cuts what still plays and lets the audio go; nothing plays after.
    ASSERT_EQ(hl::played().size(), 2u);
    EXPECT_TRUE(hl::played()[1].cues.empty());
    EXPECT_FALSE(hl::soundOpen());
    hl::advance(900);
    EXPECT_EQ(hl::played().size(), 2u);
    EXPECT_EQ(hl::storedSettings(), "version=1\nspeed=normal\nsound=off\n");

    // On again opens it again.
    hl::typeKey(form, vkF8, ui::ssShift);
    EXPECT_TRUE(hl::soundOpen());
    hl::advance(300);
    EXPECT_EQ(hl::played().size(), 3u);
    // How to play is said once with the first tick; here only what the key
    // said counts.
    std::vector<std::string> said = announcements();
    std::erase_if(
        said, [](const std::string& line) { return line.starts_with("Steer with a, s, d and w."); });
    EXPECT_EQ(said, (std::vector<std::string> {"sound on", "sound off", "sound on"}));
}

TEST_F(Play, soundRememberedIsOnFromTheStart)
{
    hl::setStoredSettings("version=1\nsound=on\n");
    Ttela& form = started();
    EXPECT_TRUE(form.SoundOn());
    hl::advance(300);
    EXPECT_EQ(hl::played().size(), 1u);
}

// Without audio the game plays on, silent, and the choice is still kept.
TEST_F(Play, noAudioLeavesTheGamePlaying)
{
    hl::setAudioAvailable(false);
    Ttela& form = started();
    ::testing::internal::CaptureStderr();
    hl::typeKey(form, vkF8, ui::ssShift);
    hl::typeKey(form, vkF8, ui::ssShift);
    hl::typeKey(form, vkF8, ui::ssShift);
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(said, "tela: no sound: no audio device\n");
    hl::advance(300);
    EXPECT_EQ(form.log.Lines().Count(), 2);
    EXPECT_TRUE(form.SoundOn());
    EXPECT_EQ(hl::storedSettings(), "version=1\nspeed=normal\nsound=on\n");
}

} // namespace
