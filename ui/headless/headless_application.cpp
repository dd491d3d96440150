// SPDX-License-Identifier: MIT
// The application on the in-memory window system: the virtual clock, timers,
// the message loop and the message box.
#include "ui/headless/headless_native.h"

#include "ui/scope_exit.h"

#include <algorithm>
#include <string>

namespace ui::headless {

void fail(const std::string& message)
{
    throw Failure("headless back end: " + message);
}

World& world()
{
    static World one;
    return one;
}

void World::endSession()
{
    scheduled.clear();
    answerer = nullptr;
    boxes.clear();
    notices.clear();
    openBoxes = 0;
    quitting = false;
    toActivate = nullptr;
    runLimit = World {}.runLimit;
    workArea = {};
    highContrast = false;
    endSoundSession();
}

std::optional<Due> World::next() const
{
    std::optional<Due> first;
    const auto consider = [&first](const Due& due) {
        if (!first || due < *first)
            first = due;
    };
    for (const Timer* timer : timers)
        if (timer->armed)
            consider(timer->due);
    for (const Scheduled& entry : scheduled)
        consider(entry.due);
    return first;
}

bool World::fireNext(long long until)
{
    if (deliverQueued())
        return true;
    const std::optional<Due> due = next();
    if (!due || due->at > until)
        return false;
    now = std::max(now, due->at);
    const auto entry = std::find_if(
        scheduled.begin(), scheduled.end(), [&](const Scheduled& s) { return s.due.serial == due->serial; });
    if (entry != scheduled.end()) {
        const std::function<void()> action = std::move(entry->action);
        scheduled.erase(entry);
        action();
        return true;
    }
    // Every timer due at this moment rings in one round, as their messages
    // would all be waiting in the queue: one that an earlier handler of the
    // round stops still has its ring delivered, and the layer drops it.
    // Queued, they are delivered by whichever loop runs next, which is a box's
    // if an earlier handler of the round opens one: a ring is never held back
    // until that handler returns, nor delivered again once the box has run it.
    std::vector<Timer*> round;
    for (Timer* timer : timers)
        if (timer->armed && timer->due.at == due->at)
            round.push_back(timer);
    std::sort(round.begin(), round.end(), [](const Timer* a, const Timer* b) { return a->due < b->due; });
    for (Timer* timer : round)
        timer->armed = false;
    queued.insert(queued.end(), round.begin(), round.end());
    while (deliverQueued()) { }
    return true;
}

bool World::deliverQueued()
{
    // A timer destroyed meanwhile has left the queue.
    if (queued.empty())
        return false;
    Timer* timer = queued.front();
    queued.erase(queued.begin());
    timer->events.Timer();
    return true;
}

void World::activateWindow(Window& window)
{
    if (!window.showing() || active == &window)
        return;
    active = &window;
    if (toActivate == &window)
        toActivate = nullptr;
    window.events().Activated();
}

void World::repaint()
{
    // By index: a paint handler may make or destroy grids.
    for (std::size_t i = 0; i < grids.size(); ++i)
        grids[i]->repaint();
}

namespace {

// What the loop does between one handler and the next: the window that showed
// becomes active, and the screen catches up.
void settle()
{
    World& w = world();
    if (Window* shown = std::exchange(w.toActivate, nullptr))
        w.activateWindow(*shown);
    w.repaint();
}

} // namespace

Timer::Timer(detail::TimerEvents& events)
    : events(events)
    , due {0, world().serials++}
{
    world().timers.push_back(this);
}

Timer::~Timer()
{
    std::erase(world().timers, this);
    std::erase(world().queued, this);
}

void Timer::arm(int delayMs)
{
    armed = true;
    due.at = world().now + std::max(delayMs, 0);
}

long long now()
{
    return world().now;
}

void advance(int ms)
{
    World& w = world();
    const long long until = w.now + ms;
    settle();
    while (w.fireNext(until))
        settle();
    w.now = std::max(w.now, until);
    settle();
}

void processPending()
{
    advance(0);
}

void schedule(int delayMs, std::function<void()> action)
{
    World& w = world();
    w.scheduled.push_back({{w.now + delayMs, w.serials++}, std::move(action)});
}

std::optional<long long> nextDue()
{
    const std::optional<Due> due = world().next();
    return due ? std::optional(due->at) : std::nullopt;
}

void setRunLimit(int ms)
{
    world().runLimit = ms;
}

void answerBoxes(std::function<void(const Box&)> answerer)
{
    world().answerer = std::move(answerer);
}

const std::vector<Box>& boxes()
{
    return world().boxes;
}

bool boxOpen()
{
    return world().openBoxes > 0;
}

namespace {

class Application final : public detail::NativeApplication {
public:
    explicit Application(detail::ApplicationEvents& application) { world().application = &application; }
    ~Application() override
    {
        world().application = nullptr;
        world().endSession();
    }

    // There is always a window system to connect to.
    void initialize() override { }
    bool highContrast() const override { return world().highContrast; }

    void run() override
    {
        World& w = world();
        w.quitting = false;
        const long long start = w.now;
        settle();
        while (!w.quitting) {
            const std::optional<Due> due = w.next();
            if (!due)
                fail("the loop would wait for ever: nothing is scheduled and no timer runs");
            if (due->at - start > w.runLimit)
                fail("the loop has run " + std::to_string(due->at - start)
                    + " ms of virtual time and nothing has ended it");
            w.fireNext(due->at);
            settle();
        }
    }

    void quit() override { world().quitting = true; }

    int messageBox(std::string_view text, std::string_view caption, detail::NativeForm* owner) override
    {
        return messageBoxAfter(text, caption, owner, {});
    }
    int messageBoxAfter(std::string_view text, std::string_view caption, detail::NativeForm* owner,
        std::string_view said) override
    {
        World& w = world();
        if (!w.answerer)
            fail("a box opened that the test does not answer: \"" + std::string(caption)
                + "\": " + std::string(text));
        w.boxes.push_back({std::string(text), std::string(caption), owner, std::string(said)});
        const Box box = w.boxes.back();
        ++w.openBoxes;
        const detail::ScopeExit closed([&w] { --w.openBoxes; });
        // A copy: the answerer may install another for the next box.
        const std::function<void(const Box&)> answer = w.answerer;
        answer(box);
        return 1; // IDOK
    }
};

} // namespace

} // namespace ui::headless

namespace ui::detail {

std::unique_ptr<NativeApplication> createApplication(ApplicationEvents& application)
{
    return std::make_unique<headless::Application>(application);
}

std::unique_ptr<NativeTimer> createTimer(TimerEvents& timer)
{
    return std::make_unique<headless::Timer>(timer);
}

long long monotonicMs()
{
    return headless::world().now;
}

} // namespace ui::detail
