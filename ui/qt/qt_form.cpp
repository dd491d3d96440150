// SPDX-License-Identifier: MIT
// The form: a top-level widget placed and sized by its outer frame.
#include "ui/qt/qt_access.h"
#include "ui/qt/qt_native.h"

#include <QAbstractNativeEventFilter>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QMargins>
#include <QMetaObject>
#include <QScreen>
#include <QWindow>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <utility>

namespace ui::qt {

namespace {

class QtForm;

class FormWidget final : public QWidget {
public:
    FormWidget(detail::FormEvents& form, QtForm& native)
        : QWidget(nullptr,
            Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint
                | Qt::WindowCloseButtonHint)
        , form_(&form)
        , native_(native)
    {
        setAttribute(Qt::WA_QuitOnClose, false);
        setAutoFillBackground(true);
    }

    void detach() { form_ = nullptr; }
    detail::FormEvents*& events() { return form_; }

protected:
    void showEvent(QShowEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

    // The title bar's close button asks the form; the form decides whether the
    // program ends, and the window stays as it is until then.
    void closeEvent(QCloseEvent* event) override
    {
        event->ignore();
        if (form_)
            form_->DoClose();
    }

    void changeEvent(QEvent* event) override
    {
        QWidget::changeEvent(event);
        if (form_ && event->type() == QEvent::ActivationChange && isActiveWindow())
            form_->Activated();
    }

    // Every Tab and Shift+Tab in the window comes here, from whichever control
    // has the focus; the focus chain is the layer's.
    bool focusNextPrevChild(bool next) override
    {
        if (form_)
            form_->TabPressed(!next);
        return true;
    }

private:
    detail::FormEvents* form_ = nullptr;
    QtForm& native_;
    bool painted_ = false;
};

// Another X client (xdotool windowclose, a task manager) may destroy the
// window outright. Qt only reports that as errors on the next requests for it,
// so the server's DestroyNotify is watched for here.
class DestroyWatcher final : public QAbstractNativeEventFilter {
public:
    DestroyWatcher(const QWidget& widget, detail::FormEvents*& form)
        : widget_(widget)
        , form_(form)
    {
        if (QCoreApplication::instance())
            QCoreApplication::instance()->installNativeEventFilter(this);
    }
    ~DestroyWatcher() override
    {
        if (QCoreApplication::instance())
            QCoreApplication::instance()->removeNativeEventFilter(this);
    }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override
    {
        if (eventType != "xcb_generic_event_t" || !form_ || !widget_.internalWinId())
            return false;
        // The layout of xcb_destroy_notify_event_t, which is all that is read.
        struct DestroyNotify {
            std::uint8_t responseType;
            std::uint8_t pad;
            std::uint16_t sequence;
            std::uint32_t event;
            std::uint32_t window;
        };
        constexpr std::uint8_t destroyNotify = 17;
        const auto* event = static_cast<const DestroyNotify*>(message);
        if ((event->responseType & 0x7f) != destroyNotify || event->window != widget_.internalWinId())
            return false;
        // Once: the form learns of it, and nothing more reaches it from here.
        detail::FormEvents* form = std::exchange(form_, nullptr);
        form->Destroyed();
        return false;
    }

private:
    const QWidget& widget_;
    detail::FormEvents*& form_;
};

class QtForm final : public detail::NativeForm, public WidgetHolder {
public:
    explicit QtForm(detail::FormEvents& form)
        : widget_(form, *this)
    {
    }
    ~QtForm() override { widget_.detach(); }

    QWidget* widget() const override { return const_cast<FormWidget*>(&widget_); }

    TRect bounds() const override { return toTRect(widget_.frameGeometry()); }

    void setBounds(const TRect& bounds) override
    {
        outer_ = bounds;
        frameSettled_ = false;
        applyBounds();
    }

    void setVisible(bool visible) override { widget_.setVisible(visible); }

    void activate() override
    {
        widget_.activateWindow();
        widget_.raise();
    }

    void setCaption(std::string_view caption) override { widget_.setWindowTitle(toQString(caption)); }
    void setAccessibleName(std::string_view name) override { widget_.setAccessibleName(toQString(name)); }
    void setAccessibleDescription(std::string_view description) override
    {
        widget_.setAccessibleDescription(toQString(description));
    }
    void announce(std::string_view text, TLiveSetting politeness) override
    {
        qt::announce(widget_, toQString(text), politeness);
    }

    // Qt's screen coordinates are already layout pixels: it scales them itself.
    // What it reports is checked before use: under a degenerate scale its
    // rectangles span the whole range of int, and their widths overflow.
    TRect workArea(const TRect& bounds) const override
    {
        const auto area = [](const QRect& r) {
            return r.isValid() ? (qint64(r.right()) - r.left() + 1) * (qint64(r.bottom()) - r.top() + 1) : 0;
        };
        const QRect wanted = toQRect(bounds);
        const QScreen* best = nullptr;
        qint64 bestArea = 0;
        for (const QScreen* screen : QGuiApplication::screens()) {
            const qint64 common = area(screen->geometry().intersected(wanted));
            if (common > bestArea) {
                best = screen;
                bestArea = common;
            }
        }
        if (!best)
            best = QGuiApplication::primaryScreen();
        if (!best)
            return {};
        const QRect available = best->availableGeometry();
        const qint64 right = qint64(available.right()) + 1;
        const qint64 bottom = qint64(available.bottom()) + 1;
        if (!available.isValid() || right > INT_MAX || bottom > INT_MAX)
            return {};
        return {available.left(), available.top(), int(right), int(bottom)};
    }

    void setColor(TColor color) override
    {
        if (IsSystemColor(color)) {
            // The button face is the window colour of a Qt palette.
            const QPalette::ColorRole role = paletteRole(color);
            widget_.setPalette(QPalette());
            widget_.setBackgroundRole(role == QPalette::Button ? QPalette::Window : role);
        } else {
            QPalette palette;
            palette.setColor(QPalette::Window, toQColor(color, palette));
            widget_.setPalette(palette);
            widget_.setBackgroundRole(QPalette::Window);
        }
        if (fontColor_ != clWindowText)
            setTextColor(widget_, fontColor_);
    }

    void setFont(const TFont& font) override
    {
        widget_.setFont(toQFont(font));
        fontColor_ = font.Color;
        if (font.Color != clWindowText)
            setTextColor(widget_, font.Color);
    }

    // The window system tells the size of the frame only once the window is on
    // the screen; the client area then shrinks so that the outer size is the
    // one asked for.
    void settleFrame()
    {
        if (frameSettled_ || !widget_.isVisible() || (widget_.windowState() != Qt::WindowNoState))
            return;
        if (frameMarginsOrNone() != appliedMargins_)
            applyBounds();
        frameSettled_ = !appliedMargins_.isNull();
    }

private:
    QMargins frameMargins() const
    {
        const QWindow* window = widget_.windowHandle();
        return window ? window->frameMargins() : QMargins();
    }

    // What the window system says of the frame is taken only where it can be a
    // frame of this window: under a degenerate scale factor Qt has reported
    // margins of INT_MIN.
    QMargins frameMarginsOrNone() const
    {
        const QMargins m = frameMargins();
        const bool plausible = m.left() >= 0 && m.top() >= 0 && m.right() >= 0 && m.bottom() >= 0
            && qint64(m.left()) + m.right() <= outer_.Width()
            && qint64(m.top()) + m.bottom() <= outer_.Height();
        return plausible ? m : QMargins();
    }

    void applyBounds()
    {
        appliedMargins_ = frameMarginsOrNone();
        widget_.move(outer_.Left, outer_.Top);
        widget_.resize(std::max(0, outer_.Width() - appliedMargins_.left() - appliedMargins_.right()),
            std::max(0, outer_.Height() - appliedMargins_.top() - appliedMargins_.bottom()));
    }

    FormWidget widget_;
    DestroyWatcher destroyWatcher_ {widget_, widget_.events()};
    TRect outer_ = toTRect(widget_.geometry());
    QMargins appliedMargins_;
    bool frameSettled_ = false;
    TColor fontColor_ = clWindowText;
};

void FormWidget::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    native_.settleFrame();
}

void FormWidget::paintEvent(QPaintEvent* event)
{
    QWidget::paintEvent(event);
    if (painted_)
        return;
    painted_ = true;
    startupFinished();
    // Queued, the icon comes after this frame has reached the screen.
    QMetaObject::invokeMethod(this, &installApplicationIcon, Qt::QueuedConnection);
}

void FormWidget::moveEvent(QMoveEvent* event)
{
    QWidget::moveEvent(event);
    native_.settleFrame();
}

void FormWidget::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    native_.settleFrame();
}

} // namespace

QWidget& formWidget(detail::NativeForm& form)
{
    // Every native form of this back end is a QtForm.
    return *static_cast<QtForm&>(form).widget();
}

} // namespace ui::qt

namespace ui::detail {

std::unique_ptr<NativeForm> createForm(FormEvents& form)
{
    return std::make_unique<qt::QtForm>(form);
}

} // namespace ui::detail
