// The form: a top-level widget placed and sized by its outer frame.
#include "ui/qt/qt_native.h"

#include <QCloseEvent>
#include <QMargins>
#include <QMetaObject>
#include <QShowEvent>
#include <QWindow>

#include <algorithm>

namespace ui::qt {

namespace {

class QtForm;

class FormWidget final : public QWidget {
public:
    FormWidget(TForm& form, QtForm& native)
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
    // Qt reports a show on every restore and re-map as well; TForm runs OnShow
    // only the first time.
    void showEvent(QShowEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

    // The title bar's close button asks the form; the form decides whether the
    // program ends, and the window stays as it is until then.
    void closeEvent(QCloseEvent* event) override
    {
        event->ignore();
        if (form_)
            form_->DoClose();
    }

private:
    TForm* form_ = nullptr;
    QtForm& native_;
    bool painted_ = false;
};

class QtForm final : public detail::NativeForm, public WidgetHolder {
public:
    explicit QtForm(TForm& form)
        : widget_(form, *this)
    {
        // The widget starts as a fresh TForm does; the form itself is still
        // being built here and cannot be asked.
        setColor(clBtnFace);
        setFont(TFont {});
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

    bool visible() const override { return widget_.isVisible(); }
    void setVisible(bool visible) override { widget_.setVisible(visible); }

    void setFocus() override
    {
        widget_.activateWindow();
        widget_.raise();
    }
    bool focused() const override { return widget_.isActiveWindow(); }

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

    // Run just before the first show, after OnShow had its say: the first
    // control in the tab order takes the focus if nothing else has it.
    void chooseFocus()
    {
        if (widget_.focusWidget())
            return;
        for (QWidget* next = widget_.nextInFocusChain(); next && next != &widget_;
             next = next->nextInFocusChain()) {
            if (next->window() == &widget_ && next->isVisibleTo(&widget_) && next->isEnabled()
                && (next->focusPolicy() & Qt::TabFocus)) {
                next->setFocus(Qt::TabFocusReason);
                focusMoved(widget_);
                return;
            }
        }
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
    if (!form_)
        return;
    form_->DoShow();
    native_.chooseFocus();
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

} // namespace ui::qt

namespace ui::detail {

std::unique_ptr<NativeForm> createForm(TForm& form)
{
    return std::make_unique<qt::QtForm>(form);
}

} // namespace ui::detail
