// SPDX-License-Identifier: MIT
// The form and the application object.
#pragma once

#include "ui/controls.h"

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ui {

// A top-level window with a sizable border, the system menu and the minimise and
// maximise buttons. It starts hidden.
class TForm : public TWinControl, private detail::FormEvents {
public:
    TForm();
    ~TForm() override;

    const std::string& Caption() const { return caption_; }
    void setCaption(std::string_view value);
    TColor Color() const { return color_; }
    void setColor(TColor value);
    // The font the form's controls use unless they have their own.
    const TFont& Font() const { return font_; }
    void setFont(const TFont& value);

    void Show();
    void Hide();
    // As the title bar's close button: closing the main form ends the program.
    void Close();
    // Brings the form to the front as the active window.
    void BringToFront();

    // The control that has the keyboard focus while the form is active, and
    // gets it back when the form is activated again; null before any has had it.
    TWinControl* ActiveControl() const { return activeControl_; }
    // Moves the focus to the next control of the focus chain that Tab stops at,
    // after `current` (or before it, going back), round the end.
    void SelectNext(TWinControl* current, bool forward);

    // Says `text` to the player's assistive technology, if one listens; the
    // screen does not change.
    void Announce(std::string_view text, TLiveSetting politeness = TLiveSetting::Polite);

    // What a page says where the form was once the program has ended, and the
    // caption of its way to play again; a desktop window just closes.
    const std::string& EndText() const { return endText_; }
    void setEndText(std::string_view value);
    const std::string& RestartCaption() const { return restartCaption_; }
    void setRestartCaption(std::string_view value);

    // Runs once, just before the form first shows. Restoring a minimised form or
    // showing a hidden one again does not run it: it is where a program sets
    // itself up, and running it twice would start over.
    TNotifyEvent OnShow;

private:
    friend class TWinControl;
    friend class TApplication;

    detail::NativeForm& native() const;

    void DoClose() override;
    void Activated() override;
    void TabPressed(bool backward) override;
    void Destroyed() override;

    void visibilityChanging(bool visible) override;

    void join(TWinControl& control);
    void leave(TWinControl& control);
    void focusControl(TWinControl& control);
    void controlFocused(TWinControl& control);
    void controlHiding(TWinControl& control);
    // The controls in Tab order.
    std::vector<TWinControl*> focusChain() const;

    std::string caption_;
    std::string endText_;
    std::string restartCaption_;
    TColor color_ = clBtnFace;
    TFont font_;
    bool shownOnce_ = false;
    // Another program destroyed the window; it is never shown again.
    bool windowGone_ = false;
    std::vector<TWinControl*> controls_;
    TWinControl* activeControl_ = nullptr;
    int nextSerial_ = 0;
    // The last announcement, and the handling it was made in: a box opened by
    // the same handler is told it.
    std::string lastSaid_;
    unsigned lastSaidIn_ = 0;
};

// MessageBox flags and results, as Win32 has them. No back end sees these
// names, so they cannot meet the macros of <windows.h>.
constexpr int MB_OK = 0x0;
constexpr int IDOK = 1;

namespace detail {
// Whether an assistive technology listens to the running application; true
// without one, and where the platform cannot tell.
bool assistiveTechnologyListening();
} // namespace detail

// The one application object. It owns the forms it creates, runs the message
// loop and ends it on request.
class TApplication : public TObject, private detail::ApplicationEvents {
public:
    TApplication();
    ~TApplication() override;

    // The toolkit's own command-line options (Qt's -platform, -style, ...), for
    // Initialize to hand on; a back end that has none ignores them.
    void SetToolkitArguments(std::vector<std::string> arguments) { toolkitArguments_ = std::move(arguments); }
    const std::vector<std::string>& ToolkitArguments() const { return toolkitArguments_; }
    // The id the desktop knows the program by (its desktop entry's name, the
    // AppUserModelID on Windows), for Initialize to hand on: the desktop links
    // the window to its menu entry and icon by it. A back end whose platform
    // has no such id ignores it.
    void setDesktopId(std::string id) { desktopId_ = std::move(id); }
    const std::string& DesktopId() const { return desktopId_; }

    // The program's own file, as the system names it; empty where it does not.
    static std::string ExeName();

    // Connects to the window system. When there is none to connect to, it says
    // so on stderr and ends the program with status 2.
    void Initialize();

    // Creates a form; the first one created becomes the main form.
    template <class Form, class... Args> Form& CreateForm(Args&&... args)
    {
        auto form = std::make_unique<Form>(std::forward<Args>(args)...);
        Form& created = *form;
        adoptForm(std::move(form));
        return created;
    }
    TForm* MainForm() const { return forms_.empty() ? nullptr : forms_.front().get(); }

    // Shows the main form and runs the message loop until Terminate.
    void Run();
    // Ends the message loop once the running handler has returned to it.
    void Terminate();
    bool Terminated() const { return terminated_; }

    // Modal to the whole program; returns when the box is dismissed. Only
    // MB_OK, one OK button, is offered.
    int MessageBox(std::string_view text, std::string_view caption, int flags);
    // True while a modal message box is open.
    bool InModalBox() const { return modalDepth_ > 0; }

    // Whether the platform asks for high contrast: what a form paints in fixed
    // colours it paints in system colours instead. Every grid repaints when it
    // changes.
    bool HighContrast() const;

private:
    friend bool detail::assistiveTechnologyListening();

    void adoptForm(std::unique_ptr<TForm> form);
    void EndRequested() override { Terminate(); }
    void ContrastChanged() override;

    std::unique_ptr<detail::NativeApplication> native_;
    std::vector<std::unique_ptr<TForm>> forms_;
    std::vector<std::string> toolkitArguments_;
    std::string desktopId_;
    bool terminated_ = false;
    int modalDepth_ = 0;
};

// The application object that is running; there is one per program.
TApplication& Application();

namespace detail {
// Whether the running application asks for high contrast; false without one.
bool highContrast();
} // namespace detail

} // namespace ui
