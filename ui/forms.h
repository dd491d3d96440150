// The form and the application object.
#pragma once

#include "ui/controls.h"

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ui {

namespace detail {
class NativeForm;
class NativeApplication;
} // namespace detail

// A top-level window with a sizable border, the system menu and the minimise and
// maximise buttons. It starts hidden.
class TForm : public TWinControl {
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

    // Runs once, just before the form first shows. Restoring a minimised form or
    // showing a hidden one again does not run it: it is where a program sets
    // itself up, and running it twice would start over.
    TNotifyEvent OnShow;

    // Called by the back end.
    void DoShow();
    void DoClose();

private:
    detail::NativeForm& native() const;

    std::string caption_;
    TColor color_ = clBtnFace;
    TFont font_;
    bool shownOnce_ = false;
};

// MessageBox flags, as Win32 has them.
constexpr int MB_OK = 0x0;
constexpr int IDOK = 1;

// The one application object. It owns the forms it creates, runs the message
// loop and ends it on request.
class TApplication : public TObject {
public:
    TApplication();
    ~TApplication() override;

    // The toolkit's own command-line options (Qt's -platform, -style, ...), for
    // Initialize to hand on; a back end that has none ignores them.
    void SetToolkitArguments(std::vector<std::string> arguments) { toolkitArguments_ = std::move(arguments); }
    const std::vector<std::string>& ToolkitArguments() const { return toolkitArguments_; }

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
    // Handles the messages waiting, then returns.
    void ProcessMessages();

    // Modal to the whole program; returns when the box is dismissed.
    int MessageBox(std::string_view text, std::string_view caption, int flags);
    // True while a modal message box is open.
    bool InModalBox() const { return modalDepth_ > 0; }

    // For back ends only.
    detail::NativeApplication& Native() const { return *native_; }

private:
    void adoptForm(std::unique_ptr<TForm> form);

    std::unique_ptr<detail::NativeApplication> native_;
    std::vector<std::unique_ptr<TForm>> forms_;
    std::vector<std::string> toolkitArguments_;
    bool terminated_ = false;
    int modalDepth_ = 0;
};

// The application object that is running; there is one per program.
TApplication& Application();

} // namespace ui
