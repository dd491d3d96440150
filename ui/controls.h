// The roots of our component layer: objects, controls, events and keys.
#pragma once

#include "ui/graphics.h"

#include <functional>
#include <memory>

namespace ui {

namespace detail {
class NativeControl;
}

class TObject {
public:
    TObject() = default;
    TObject(const TObject&) = delete;
    TObject& operator=(const TObject&) = delete;
    virtual ~TObject() = default;
};

// Modifier keys and mouse buttons held during an input event.
using TShiftState = unsigned;
constexpr TShiftState ssShift = 1;
constexpr TShiftState ssAlt = 2;
constexpr TShiftState ssCtrl = 4;
constexpr TShiftState ssLeft = 8;

// Keys that type no character, by their Win32 virtual-key codes.
enum TKey : int {
    vkBack = 0x08,
    vkTab = 0x09,
    vkReturn = 0x0D,
    vkEscape = 0x1B,
    vkSpace = 0x20,
    vkPrior = 0x21,
    vkNext = 0x22,
    vkEnd = 0x23,
    vkHome = 0x24,
    vkLeft = 0x25,
    vkUp = 0x26,
    vkRight = 0x27,
    vkDown = 0x28,
};

using TNotifyEvent = std::function<void(TObject& Sender)>;
// The character typed, as a Unicode code point; a handler may change it.
using TKeyPressEvent = std::function<void(TObject& Sender, char32_t& Key)>;

class TWinControl;

// A visible control. Position and size are in 96-ppi pixels, relative to the
// parent's client area (for a form: on the screen, frame included).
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

    bool Visible() const;
    void setVisible(bool value);

    // For back ends only.
    detail::NativeControl& Native() const { return *native_; }

protected:
    explicit TControl(std::unique_ptr<detail::NativeControl> native);

private:
    std::unique_ptr<detail::NativeControl> native_;
};

// A control that can take the keyboard focus.
class TWinControl : public TControl {
public:
    int TabOrder() const { return tabOrder_; }
    void setTabOrder(int value);
    bool TabStop() const { return tabStop_; }
    void setTabStop(bool value);

    void SetFocus();
    bool Focused() const;

protected:
    using TControl::TControl;

private:
    int tabOrder_ = -1;
    bool tabStop_ = true;
};

} // namespace ui
