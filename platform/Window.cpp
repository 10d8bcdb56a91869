// Top-level windows: flags, limits, close requests and activation over QWidget.
#include "platform/Window.h"

#include <QCloseEvent>
#include <QEvent>
#include <QGuiApplication>
#include <QResizeEvent>
#include <QScreen>
#include <QWindow>
#include <algorithm>

#include "platform/Frame.h"

namespace platform
{

Window::Window() : QWidget(nullptr)
{
    setAttribute(Qt::WA_DeleteOnClose, false);
    setAttribute(Qt::WA_QuitOnClose, false);
    applyFlags();
}

void Window::setLook(int value)
{
    windowLook = value;
    applyFlags();
}

void Window::setFeel(int value)
{
    windowFeel = value;
    applyFlags();
}

void Window::setFlags(std::uint32_t value)
{
    windowFlags = value;
    applyFlags();
    applyLimits();
}

void Window::applyFlags()
{
    Qt::WindowFlags qt;
    switch (windowLook) {
    case B_FLOATING_WINDOW_LOOK:
        qt = Qt::Tool;
        break;
    case B_MODAL_WINDOW_LOOK:
        qt = Qt::Dialog;
        break;
    case B_BORDERED_WINDOW_LOOK:
        qt = Qt::Window | Qt::CustomizeWindowHint;
        break;
    case B_NO_BORDER_WINDOW_LOOK:
        qt = Qt::Window | Qt::FramelessWindowHint;
        break;
    default:
        qt = Qt::Window;
        break;
    }
    if (windowLook != B_BORDERED_WINDOW_LOOK && windowLook != B_NO_BORDER_WINDOW_LOOK) {
        qt |= Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint;
        if (!(windowFlags & B_NOT_CLOSABLE))
            qt |= Qt::WindowCloseButtonHint;
        if (!(windowFlags & B_NOT_ZOOMABLE))
            qt |= Qt::WindowMaximizeButtonHint;
        if (!(windowFlags & B_NOT_MINIMIZABLE))
            qt |= Qt::WindowMinimizeButtonHint;
    }
    if (windowFeel == B_FLOATING_APP_WINDOW_FEEL || windowFeel == B_FLOATING_ALL_WINDOW_FEEL)
        qt |= Qt::WindowStaysOnTopHint;
    if (windowFlags & B_NO_WORKSPACE_ACTIVATION)
        qt |= Qt::WindowDoesNotAcceptFocus;
    const Qt::WindowModality modality =
        windowFeel == B_MODAL_APP_WINDOW_FEEL || windowFeel == B_MODAL_ALL_WINDOW_FEEL
            ? Qt::ApplicationModal
            : Qt::NonModal;
    // Qt adds hints of its own to the flags it is given, so the flags last given are kept.
    if (qt == appliedFlags && modality == windowModality())
        return;
    appliedFlags = qt;
    // Qt and the window manager take modality and stacking only when a window is shown: a
    // shown window is hidden while they change (a modal window that stayed shown would keep
    // blocking the others), then shown again where it was, as a new native window, since
    // the window manager may still be forgetting the old one's states when it reappears.
    const bool shown = isVisible();
    const QRect where = geometry();
    if (shown)
        hide();
    setWindowFlags(qt);
    setWindowModality(modality);
    if (shown) {
        if (QWindow *handle = windowHandle())
            handle->destroy();
        setGeometry(where);
        show();
    }
}

void Window::setSizeLimits(double minW, double maxW, double minH, double maxH)
{
    limits[0] = minW;
    limits[1] = maxW;
    limits[2] = minH;
    limits[3] = maxH;
    applyLimits();
}

void Window::applyLimits()
{
    auto px = [](double v) { return static_cast<int>(std::clamp(v, 0.0, 16000.0)) + 1; };
    int minW = px(limits[0]);
    int maxW = std::max(minW, px(limits[1]));
    int minH = px(limits[2]);
    int maxH = std::max(minH, px(limits[3]));
    if (windowFlags & B_NOT_H_RESIZABLE)
        minW = maxW = std::clamp(width(), minW, maxW);
    if (windowFlags & B_NOT_V_RESIZABLE)
        minH = maxH = std::clamp(height(), minH, maxH);
    setMinimumSize(minW, minH);
    setMaximumSize(maxW, maxH);
}

void Window::zoom()
{
    if (isMaximized()) {
        showNormal();
        return;
    }
    QScreen *screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    const int w = std::min(area.width(), maximumWidth());
    const int h = std::min(area.height(), maximumHeight());
    setGeometry(area.left(), area.top(), w, h);
}

void Window::closeEvent(QCloseEvent *event)
{
    event->ignore();
    closeRequested();
}

void Window::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::ActivationChange)
        activated(isActiveWindow());
    QWidget::changeEvent(event);
}

void Window::resizeEvent(QResizeEvent *event)
{
    followResize(this, event->oldSize(), event->size());
    QWidget::resizeEvent(event);
}

} // namespace platform
