// SPDX-License-Identifier: MIT
#include "ui/forms.h"

#include "ui/event_scope.h"
#include "ui/placement.h"
#include "ui/scope_exit.h"

#include <algorithm>
#include <cassert>
#include <climits>
#include <utility>

#ifdef __linux__
#include <filesystem>
#include <system_error>
#endif

namespace ui {

namespace {
TApplication* runningApplication = nullptr;
}

TForm::TForm()
    : TWinControl(detail::createForm(*this))
{
    // The native window starts as this form does.
    native().setCaption(caption_);
    native().setColor(color_);
    native().setFont(font_);
}

// The controls, members of the derived form, have left the chain by now.
TForm::~TForm() = default;

namespace detail {

NativeForm& nativeOf(const TForm& form)
{
    // Every form is made with a native form.
    return static_cast<NativeForm&>(nativeOf(static_cast<const TControl&>(form)));
}

} // namespace detail

detail::NativeForm& TForm::native() const
{
    return detail::nativeOf(*this);
}

void TForm::Announce(std::string_view text, TLiveSetting politeness)
{
    if (windowGone_ || text.empty() || politeness == TLiveSetting::Off)
        return;
    native().announce(text, politeness);
    lastSaid_ = text;
    lastSaidIn_ = detail::EventScope::open() ? detail::EventScope::handling() : 0;
}

void TForm::setEndText(std::string_view value)
{
    if (value == endText_)
        return;
    endText_ = value;
    native().setEndText(endText_, restartCaption_);
}

void TForm::setRestartCaption(std::string_view value)
{
    if (value == restartCaption_)
        return;
    restartCaption_ = value;
    native().setEndText(endText_, restartCaption_);
}

void TForm::setCaption(std::string_view value)
{
    if (value == caption_)
        return;
    caption_ = value;
    native().setCaption(caption_);
}

void TForm::setColor(TColor value)
{
    if (value == color_)
        return;
    color_ = value;
    native().setColor(color_);
}

void TForm::setFont(const TFont& value)
{
    if (value == font_)
        return;
    font_ = value;
    native().setFont(font_);
}

void TForm::Show()
{
    if (!windowGone_)
        setVisible(true);
}
void TForm::Hide()
{
    setVisible(false);
}
void TForm::Close()
{
    DoClose();
}

void TForm::BringToFront()
{
    if (Visible())
        native().activate();
}

void TForm::visibilityChanging(bool visible)
{
    if (!visible)
        return;
    if (!shownOnce_) {
        // The first picture already shows what the show handler set up, with
        // the focus on the first control in the tab order unless it chose another.
        shownOnce_ = true;
        detail::EventScope scope;
        if (OnShow)
            OnShow(*this);
        if (!activeControl_)
            SelectNext(nullptr, true);
    }
    // Laid out for one screen, shown on another: the player must be able to
    // see the window and reach its close button.
    const TRect bounds = BoundsRect();
    const TRect placed = detail::placeInWorkArea(bounds, native().workArea(bounds));
    if (placed != bounds)
        native().setBounds(placed);
}

void TForm::DoClose()
{
    TApplication& app = Application();
    // While a modal box is open the program is waiting on it; ending the program
    // around the box would leave the code that opened it running on a dead form.
    if (app.InModalBox())
        return;
    if (app.MainForm() == this)
        app.Terminate();
    else
        Hide();
}

void TForm::Destroyed()
{
    windowGone_ = true;
    // Gone is closed: the main form's loss ends the program, at once unless a
    // modal box holds it, and then as soon as the box is dismissed.
    DoClose();
}

void TForm::Activated()
{
    detail::EventScope scope;
    if (activeControl_ && activeControl_->CanFocus())
        focusControl(*activeControl_);
    else
        SelectNext(activeControl_, true);
}

void TForm::TabPressed(bool backward)
{
    detail::EventScope scope;
    SelectNext(activeControl_, !backward);
}

void TForm::join(TWinControl& control)
{
    control.serial_ = nextSerial_++;
    controls_.push_back(&control);
}

void TForm::leave(TWinControl& control)
{
    std::erase(controls_, &control);
    if (activeControl_ == &control)
        activeControl_ = nullptr;
}

std::vector<TWinControl*> TForm::focusChain() const
{
    std::vector<TWinControl*> chain = controls_;
    const auto key = [](const TWinControl* c) {
        return std::pair(c->TabOrder() < 0 ? INT_MAX : c->TabOrder(), c->serial_);
    };
    std::sort(chain.begin(), chain.end(),
        [&](const TWinControl* a, const TWinControl* b) { return key(a) < key(b); });
    return chain;
}

void TForm::SelectNext(TWinControl* current, bool forward)
{
    std::vector<TWinControl*> chain = focusChain();
    if (!forward)
        std::reverse(chain.begin(), chain.end());
    const auto at = std::find(chain.begin(), chain.end(), current);
    // From just past the current control, round the end, back to it.
    std::rotate(chain.begin(), at == chain.end() ? chain.begin() : at + 1, chain.end());
    for (TWinControl* next : chain)
        if (next != current && next->TabStop() && next->CanFocus()) {
            focusControl(*next);
            return;
        }
}

void TForm::focusControl(TWinControl& control)
{
    if (!control.CanFocus())
        return;
    controlFocused(control);
    detail::nativeOf(control).setFocus();
}

void TForm::controlFocused(TWinControl& control)
{
    if (activeControl_ == &control)
        return;
    TWinControl* previous = std::exchange(activeControl_, &control);
    if (previous)
        previous->focusChanged();
    control.focusChanged();
}

void TForm::controlHiding(TWinControl& control)
{
    SelectNext(&control, true);
    // Nothing else could take it: the form keeps no focused control.
    if (activeControl_ == &control) {
        activeControl_ = nullptr;
        control.focusChanged();
    }
}

TApplication::TApplication()
    : native_(detail::createApplication(*this))
{
    assert(runningApplication == nullptr && "one application object at a time");
    runningApplication = this;
}

TApplication::~TApplication()
{
    // Forms go before the native application they live in.
    forms_.clear();
    runningApplication = nullptr;
}

void TApplication::Initialize()
{
    native_->initialize();
}

// Linux names the running program's file in /proc; elsewhere no caller needs
// it yet.
std::string TApplication::ExeName()
{
#ifdef __linux__
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (!error)
        return program.string();
#endif
    return {};
}

bool TApplication::HighContrast() const
{
    return native_->highContrast();
}

void TApplication::ContrastChanged()
{
    for (const std::unique_ptr<TForm>& form : forms_)
        for (TWinControl* control : form->controls_)
            control->schemeChanged();
}

namespace detail {

bool highContrast()
{
    return runningApplication && runningApplication->HighContrast();
}

std::string desktopId()
{
    return runningApplication ? runningApplication->DesktopId() : std::string();
}

bool assistiveTechnologyListening()
{
    return !runningApplication || runningApplication->native_->assistiveTechnologyListening();
}

} // namespace detail

void TApplication::adoptForm(std::unique_ptr<TForm> form)
{
    forms_.push_back(std::move(form));
}

void TApplication::Run()
{
    if (terminated_ || forms_.empty())
        return;
    MainForm()->Show();
    if (!terminated_)
        native_->run();
}

void TApplication::Terminate()
{
    terminated_ = true;
    native_->quit();
}

int TApplication::MessageBox(std::string_view text, std::string_view caption, int /*flags*/)
{
    TForm* main = MainForm();
    // What the handler that opens the box has just said to the player.
    const bool saidJustNow
        = main && detail::EventScope::open() && main->lastSaidIn_ == detail::EventScope::handling();
    const std::string said = saidJustNow ? main->lastSaid_ : std::string();
    ++modalDepth_;
    const detail::ScopeExit modal([this] { --modalDepth_; });
    const detail::EventScope::Suspension suspended;
    detail::NativeForm* owner = main && main->Visible() && !main->windowGone_ ? &main->native() : nullptr;
    const int result = said.empty() ? native_->messageBox(text, caption, owner)
                                    : native_->messageBoxAfter(text, caption, owner, said);
    if (main && main->windowGone_ && modalDepth_ == 1)
        Terminate();
    return result;
}

TApplication& Application()
{
    assert(runningApplication != nullptr && "no application object");
    return *runningApplication;
}

} // namespace ui
