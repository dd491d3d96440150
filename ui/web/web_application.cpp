// SPDX-License-Identifier: MIT
// The application in a page: the loop that takes the page's events, timers
// and the message box.
//
// The browser owns the real event loop, and a page's script must return to it
// before anything else can happen. The program still runs as a desktop program
// does: run() and the message box's loop wait in tela_web_wait, which Asyncify
// suspends until the page has an event, so that the rules can open the box in
// the middle of a tick and go on once it is dismissed. Only one call stack can
// be suspended at a time; this way there is only ever one, the program's own.
#include "ui/web/web_native.h"

#include <algorithm>
#include <vector>

namespace ui::web {

namespace {

// Every object the page can send an event to, by id; 0 is never used.
std::vector<Target*>& targets()
{
    static std::vector<Target*> all {nullptr};
    return all;
}

// Those that asked to paint, and those painting now: two lists kept from one
// wait to the next, so that painting what a tick changed allocates nothing.
std::vector<Painter*> toPaint;
std::vector<Painter*> painting;

bool quitRequested = false;

// The numbers the page's glue shares with this side, handed over by name
// before anything else, so that they are written down here alone.
struct Constant {
    std::string_view group;
    std::string_view name;
    int value;
};
constexpr Constant sharedConstants[] = {
    {"kind", "timer", int(EventKind::Timer)},
    {"kind", "keyDown", int(EventKind::KeyDown)},
    {"kind", "mouseDown", int(EventKind::MouseDown)},
    {"kind", "mouseMove", int(EventKind::MouseMove)},
    {"kind", "mouseUp", int(EventKind::MouseUp)},
    {"kind", "focus", int(EventKind::Focus)},
    {"kind", "click", int(EventKind::Click)},
    {"kind", "tab", int(EventKind::Tab)},
    {"kind", "activated", int(EventKind::Activated)},
    {"kind", "boxClosed", int(EventKind::BoxClosed)},
    {"kind", "rescaled", int(EventKind::Rescaled)},
    {"bit", "shift", int(ssShift)},
    {"bit", "alt", int(ssAlt)},
    {"bit", "ctrl", int(ssCtrl)},
    {"bit", "left", int(ssLeft)},
    {"", "gridEdge", detail::gridEdgeWidth},
    // The scheme's colours the page's controls are styled in.
    {"colour", "face", int(ClassicColor(clBtnFace))},
    {"colour", "light", int(ClassicColor(cl3DLight))},
    {"colour", "highlight", int(ClassicColor(clBtnHighlight))},
    {"colour", "shadow", int(ClassicColor(clBtnShadow))},
    {"colour", "dark-shadow", int(ClassicColor(cl3DDkShadow))},
    {"colour", "text", int(ClassicColor(clBtnText))},
    {"colour", "selection", int(ClassicColor(clHighlight))},
    {"colour", "selection-text", int(ClassicColor(clHighlightText))},
};

void handOverConstants()
{
    for (const Constant& c : sharedConstants)
        tela_web_constant(c.group.data(), int(c.group.size()), c.name.data(), int(c.name.size()), c.value);
}

} // namespace

EndLine endLine;

Target::Target()
{
    std::vector<Target*>& all = targets();
    const auto free = std::find(all.begin() + 1, all.end(), nullptr);
    id_ = int(free - all.begin());
    if (free == all.end())
        all.push_back(this);
    else
        *free = this;
}

Target::~Target()
{
    targets()[std::size_t(id_)] = nullptr;
    tela_web_destroy(id_);
}

void schedulePaint(Painter& painter)
{
    if (std::find(toPaint.begin(), toPaint.end(), &painter) == toPaint.end())
        toPaint.push_back(&painter);
}

void unschedulePaint(Painter& painter)
{
    std::erase(toPaint, &painter);
    std::replace(painting.begin(), painting.end(), &painter, static_cast<Painter*>(nullptr));
}

namespace {

// What a paint handler asks for while painting waits for the next round, as
// on the desktop, so that one that always asks cannot hold the program here.
void paintScheduled()
{
    painting.swap(toPaint);
    for (std::size_t i = 0; i < painting.size(); ++i)
        if (painting[i])
            painting[i]->paintPending();
    painting.clear();
}

} // namespace

void pump(const bool& done)
{
    while (!done && !quitRequested) {
        // The screen catches up before the program sleeps, as it does between
        // two messages on the desktop.
        paintScheduled();
        Event event;
        tela_web_wait(&event);
        const std::vector<Target*>& all = targets();
        // Events for objects that are gone are dropped.
        if (event.target > 0 && std::size_t(event.target) < all.size() && all[std::size_t(event.target)])
            all[std::size_t(event.target)]->handle(event);
    }
}

namespace {

class Timer final : public detail::NativeTimer, public Target {
public:
    explicit Timer(detail::TimerEvents& events)
        : events_(events)
    {
        tela_web_timer_create(id());
    }
    ~Timer() override { tela_web_timer_destroy(id()); }

    void arm(int delayMs) override { tela_web_timer_arm(id(), delayMs); }
    void cancel() override { tela_web_timer_cancel(id()); }

    void handle(const Event& event) override
    {
        if (event.kind == EventKind::Timer)
            events_.Timer();
    }

private:
    detail::TimerEvents& events_;
};

// One box on the page, for as long as the program waits on it.
class Box final : public Target {
public:
    Box(std::string_view text, std::string_view caption, int owner, std::string_view said)
    {
        tela_web_box_open(id(), text.data(), int(text.size()), caption.data(), int(caption.size()), owner);
        accessBox(id(), said);
    }

    void handle(const Event& event) override
    {
        if (event.kind == EventKind::BoxClosed)
            closed = true;
    }

    bool closed = false;
};

class Application final : public detail::NativeApplication {
public:
    explicit Application(detail::ApplicationEvents& events)
        : contrast_(events)
    {
        quitRequested = false;
    }
    ~Application() override
    {
        // The forms are gone by now; the page says what the form last asked
        // it to, and offers to start again.
        if (endLine.text.empty() && endLine.restart.empty())
            return;
        tela_web_end(endLine.text.data(), int(endLine.text.size()), endLine.restart.data(),
            int(endLine.restart.size()));
        accessEnded();
        endLine = {};
    }

    // A page always has a document to show the form in.
    void initialize() override
    {
        handOverConstants();
        tela_web_start();
        contrast_.start();
    }

    void run() override
    {
        const bool never = false;
        pump(never);
    }

    void quit() override { quitRequested = true; }

    int messageBox(std::string_view text, std::string_view caption, detail::NativeForm* owner) override
    {
        return messageBoxAfter(text, caption, owner, {});
    }

    // The box carries what was said as it opened (web_access.js).
    int messageBoxAfter(std::string_view text, std::string_view caption, detail::NativeForm* owner,
        std::string_view said) override
    {
        Box box(text, caption, owner ? formId(*owner) : 0, said);
        pump(box.closed);
        return 1; // IDOK
    }

    bool highContrast() const override { return forcedColors(); }

private:
    ContrastWatch contrast_;
};

} // namespace

} // namespace ui::web

namespace ui::detail {

std::unique_ptr<NativeApplication> createApplication(ApplicationEvents& application)
{
    // The page sends no request to end: closing the tab ends everything.
    return std::make_unique<web::Application>(application);
}

std::unique_ptr<NativeTimer> createTimer(TimerEvents& timer)
{
    return std::make_unique<web::Timer>(timer);
}

long long monotonicMs()
{
    // The page's own clock, which stands still while the page is hidden, so
    // that a hidden page's timers go on from where they were.
    return static_cast<long long>(tela_web_now());
}

} // namespace ui::detail
