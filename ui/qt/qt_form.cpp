// The form: a top-level widget placed and sized by its outer frame.
#include "ui/qt/qt_native.h"

#include <QCloseEvent>
#include <QMargins>
#include <QMetaObject>
#include <QWindow>

#include <algorithm>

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
        if (frameMargins() != appliedMargins_)
            applyBounds();
        frameSettled_ = !appliedMargins_.isNull();
    }

private:
    QMargins frameMargins() const
    {
        const QWindow* window = widget_.windowHandle();
        return window ? window->frameMargins() : QMargins();
    }

    void applyBounds()
    {
        appliedMargins_ = frameMargins();
        widget_.move(outer_.Left, outer_.Top);
        widget_.resize(std::max(0, outer_.Width() - appliedMargins_.left() - appliedMargins_.right()),
            std::max(0, outer_.Height() - appliedMargins_.top() - appliedMargins_.bottom()));
    }

    FormWidget widget_;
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
