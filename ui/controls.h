// SPDX-License-Identifier: MIT
// The roots of our component layer: objects, controls and events.
#pragma once

#include "ui/graphics.h"
#include "ui/keys.h"
#include "ui/native.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace ui {

class TObject {
public:
    TObject() = default;
    TObject(const TObject&) = delete;
    TObject& operator=(const TObject&) = delete;
    virtual ~TObject() = default;
};

using TNotifyEvent = std::function<void(TObject& Sender)>;
// The character typed, as a Unicode code point; a handler may change it.
using TKeyPressEvent = std::function<void(TObject& Sender, char32_t& Key)>;
// A key pressed, by its virtual-key code; a handler that sets Key to 0 keeps
// the control from acting on it.
using TKeyEvent = std::function<void(TObject& Sender, int& Key, TShiftState Shift)>;

class TForm;

namespace detail {
class EventScope;
}

// A visible control. Position and size are in 96-ppi pixels, relative to the
// form's client area (for a form: on the screen, frame included).
class TControl : public TObject {
public:
    ~TControl() override;

    int Left() const;
    int Top() const;
    int Width() const;
    int Height() const;
    TRect BoundsRect() const;
    void SetBounds(int left, int top, int width, int height);
    void setLeft(int value);
    void setTop(int value);
    void setWidth(int value);
    void setHeight(int value);

    bool Visible() const { return visible_; }
    void setVisible(bool value);

    // What assistive technology calls the control, where its caption alone
    // would not say (empty: the caption), and what it says of it besides.
    const std::string& AccessibleName() const { return accessibleName_; }
    void setAccessibleName(std::string_view value);
    const std::string& AccessibleDescription() const { return accessibleDescription_; }
    void setAccessibleDescription(std::string_view value);

protected:
    // A form starts hidden, a control on a form visible.
    TControl(std::unique_ptr<detail::NativeControl> native, bool visible);

    // Runs once Visible says the new value, before the native object is told.
    virtual void visibilityChanging(bool /*visible*/) { }
    // Runs after it.
    virtual void visibilityChanged() { }
    // Runs after the accessible name changed and the native object was told.
    virtual void accessibleNameChanged() { }
    // The colours of the platform's scheme changed (high contrast on or off):
    // what the control paints itself it paints again.
    virtual void schemeChanged() { }

private:
    friend detail::NativeControl& detail::nativeOf(const TControl& control);
    friend class TApplication;

    std::unique_ptr<detail::NativeControl> native_;
    bool visible_ = true;
    std::string accessibleName_;
    std::string accessibleDescription_;
};

// A control that can take the keyboard focus. Each one on a form joins the
// form's focus chain, ordered by TabOrder.
class TWinControl : public TControl {
public:
    ~TWinControl() override;

    // Controls given no order (-1) come after those with one, in the order they
    // were made.
    int TabOrder() const { return tabOrder_; }
    void setTabOrder(int value) { tabOrder_ = value; }
    // Whether Tab stops here. Skipped or not, a control takes the focus when
    // clicked or given it.
    bool TabStop() const { return tabStop_; }
    void setTabStop(bool value);

    void SetFocus();
    // Whether this is the control of its form that has, or gets back when the
    // form is active again, the keyboard focus.
    bool Focused() const;
    // A visible control on a form; a form itself takes no focus of its own.
    bool CanFocus() const;
    // Visible, on a form that is visible too: what assistive technology may
    // find on the screen.
    bool Showing() const;

protected:
    // A form.
    explicit TWinControl(std::unique_ptr<detail::NativeControl> native);
    // A control on `parent`.
    TWinControl(TForm& parent, std::unique_ptr<detail::NativeControl> native);

    // What a control does when the back end says the platform's focus came
    // to it.
    void focusEntered();
    // The focus moved to or from this control.
    virtual void focusChanged() { }

    void visibilityChanging(bool visible) override;

private:
    friend class TForm;

    TForm* form_ = nullptr;
    int tabOrder_ = -1;
    bool tabStop_ = true;
    int serial_ = 0;
};

} // namespace ui
