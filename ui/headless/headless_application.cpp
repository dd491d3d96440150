// SPDX-License-Identifier: MIT
// The application on the in-memory window system: the virtual clock, timers,
// the message loop and the message box.
#include "ui/headless/headless_native.h"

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
    openBoxes = 0;
    quitting = false;
    toActivate = nullptr;
    runLimit = World {}.runLimit;
    workArea = {};
}

std::optional<Due> World::next() const
{
    std::optional<Due> first;
    const auto consider = [&first](const Due& due) {
        if (!first || due < *first)
            first = due;
    };
    for (const Timer* timer : timers)
        if (timer->running && std::find(firing.begin(), firing.end(), timer) == firing.end())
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
    // Every timer due at this moment fires in one round, as their messages
    // would all be waiting in the queue: one that an earlier handler of the
    // round stops still has its tick delivered, and the layer drops it.
    // Queued, they are delivered by whichever loop runs next, which is a box's
    // if an earlier handler of the round opens one: a tick is never held back
    // until that handler returns, nor delivered again once the box has run it.
    std::vector<Timer*> round;
    for (Timer* timer : timers)
        if (timer->running && timer->due.at == due->at
            && std::find(firing.begin(), firing.end(), timer) == firing.end())
            round.push_back(timer);
    std::sort(round.begin(), round.end(), [](const Timer* a, const Timer* b) { return a->due < b->due; });
    for (Timer* timer : round) {
        // The next tick is due an interval after this one was due, however
        // late this one runs; ticks missed meanwhile are not made up.
        timer->due.at += timer->interval;
        if (timer->due.at <= now)
            timer->due.at += ((now - timer->due.at) / timer->interval + 1) * timer->interval;
    }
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
    firing.push_back(timer);
    struct Done {
        std::vector<Timer*>& firing;
        Timer* timer;
        ~Done() { std::erase(firing, timer); }
    } done {firing, timer};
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
    std::erase(world().firing, this);
    std::erase(world().queued, this);
}

void Timer::setRunning(bool on, int intervalMs)
{
    running = on && intervalMs > 0;
    interval = intervalMs;
    due.at = world().now + intervalMs;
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
        World& w = world();
        if (!w.answerer)
            fail("a box opened that the test does not answer: \"" + std::string(caption)
                + "\": " + std::string(text));
        w.boxes.push_back({std::string(text), std::string(caption), owner});
        const Box box = w.boxes.back();
        struct Open {
            int& count;
            explicit Open(int& c)
                : count(++c)
            {
            }
            ~Open() { --count; }
        } open(w.openBoxes);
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

} // namespace ui::detail
