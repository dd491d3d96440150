// What a back end provides: one native object per component, made by the
// factories at the end. The toolkit-free half of the layer (ui/*.cpp) keeps the
// properties and the behaviour that must be the same everywhere, and tells the
// native object what to show; the native object reports input and paint
// requests back through the component's "called by the back end" members.
//
// All coordinates are 96-ppi pixels; the back end scales them to the screen.
#pragma once

#include "ui/extctrls.h"
#include "ui/forms.h"
#include "ui/grids.h"
#include "ui/stdctrls.h"

#include <memory>
#include <string>
#include <string_view>

namespace ui::detail {

class NativeControl {
public:
    virtual ~NativeControl() = default;

    virtual TRect bounds() const = 0;
    virtual void setBounds(const TRect& bounds) = 0;
    virtual bool visible() const = 0;
    virtual void setVisible(bool visible) = 0;

    // Controls that take no focus ignore these.
    virtual void setTabOrder(int /*order*/) { }
    virtual void setTabStop(bool /*stop*/) { }
    virtual void setFocus() { }
    virtual bool focused() const { return false; }
};

class NativeForm : public NativeControl {
public:
    virtual void setCaption(std::string_view caption) = 0;
    virtual void setColor(TColor color) = 0;
    virtual void setFont(const TFont& font) = 0;
};

// A control the layer paints itself: the back end calls TStringGrid::Paint with
// a canvas over its surface and forwards keys, mouse and focus changes.
class NativeGrid : public NativeControl {
public:
    virtual void invalidate(const TRect& rect) = 0;
    virtual void invalidateAll() = 0;
    virtual void setDoubleBuffered(bool on) = 0;
};

class NativeLabel : public NativeControl {
public:
    // The label sizes itself to its caption in its font, keeping its left edge.
    virtual void setCaption(std::string_view caption) = 0;
    virtual void setFont(const TFont& font) = 0;
};

class NativeMemo : public NativeControl {
public:
    virtual int lineCount() const = 0;
    virtual std::string line(int index) const = 0;
    virtual void addLine(std::string_view line) = 0;
    virtual void clear() = 0;
    virtual void setScrollBars(TScrollStyle style) = 0;
};

class NativeButton : public NativeControl {
public:
    virtual void setCaption(std::string_view caption) = 0;
};

class NativeTimer {
public:
    virtual ~NativeTimer() = default;
    // Stopping and starting again begins a new interval.
    virtual void setRunning(bool running, int intervalMs) = 0;
};

class NativeApplication {
public:
    virtual ~NativeApplication() = default;
    // Exits with a clear message and status 2 when no display can be reached.
    virtual void initialize() = 0;
    virtual void run() = 0;
    virtual void quit() = 0;
    virtual void processMessages() = 0;
    virtual int messageBox(std::string_view text, std::string_view caption, int flags) = 0;
};

std::unique_ptr<NativeApplication> createApplication(TApplication& app);
std::unique_ptr<NativeForm> createForm(TForm& form);
std::unique_ptr<NativeGrid> createGrid(TStringGrid& grid, NativeControl& parent);
std::unique_ptr<NativeLabel> createLabel(TLabel& label, NativeControl& parent);
std::unique_ptr<NativeMemo> createMemo(TMemo& memo, NativeControl& parent);
std::unique_ptr<NativeButton> createButton(TButton& button, NativeControl& parent);
std::unique_ptr<NativeTimer> createTimer(TTimer& timer);

} // namespace ui::detail
