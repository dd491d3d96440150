#include "ui/native.h"

#include <cassert>

namespace ui {

namespace {
TApplication* runningApplication = nullptr;
}

TForm::TForm()
    : TWinControl(detail::createForm(*this))
{
}

TForm::~TForm() = default;

detail::NativeForm& TForm::native() const
{
    return static_cast<detail::NativeForm&>(Native());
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

void TForm::DoShow()
{
    if (shownOnce_)
        return;
    shownOnce_ = true;
    if (OnShow)
        OnShow(*this);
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

TApplication::TApplication()
    : native_(detail::createApplication(*this))
{
    assert(runningApplication == nullptr && "one application object per program");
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

void TApplication::ProcessMessages()
{
    native_->processMessages();
}

int TApplication::MessageBox(std::string_view text, std::string_view caption, int flags)
{
    struct ModalScope {
        int& depth;
        explicit ModalScope(int& d)
            : depth(d)
        {
            ++depth;
        }
        ~ModalScope() { --depth; }
    } scope(modalDepth_);
    return native_->messageBox(text, caption, flags);
}

TApplication& Application()
{
    assert(runningApplication != nullptr && "no application object");
    return *runningApplication;
}

} // namespace ui
