// A top-level window of the desktop layer: look, feel and flags mapped to Qt window flags
// and modality, size limits in frame units (a limit of 10 is 11 pixels), close requests and
// activation as hooks. Its children follow its resizing by their modes.
#pragma once

#include "platform/Constants.h"
#include "platform/Export.h"

#include <QWidget>
#include <cstdint>

namespace platform
{

class TOV_EXPORT Window : public QWidget
{
  public:
    Window();

    void setLook(int look);
    void setFeel(int feel);
    void setFlags(std::uint32_t flags);
    int look() const { return windowLook; }
    int feel() const { return windowFeel; }
    std::uint32_t flags() const { return windowFlags; }

    // Size limits in frame units (pixels minus one).
    void setSizeLimits(double minWidth, double maxWidth, double minHeight, double maxHeight);
    double minWidth() const { return limits[0]; }
    double maxWidth() const { return limits[1]; }
    double minHeight() const { return limits[2]; }
    double maxHeight() const { return limits[3]; }
    // Zooms to the largest size the limits and the screen allow, or back.
    void zoom();

  protected:
    // The user asked to close the window; it stays open.
    virtual void closeRequested() {}
    virtual void activated(bool active) { (void)active; }

    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

  private:
    void applyFlags();
    void applyLimits();
    int windowLook = B_TITLED_WINDOW_LOOK;
    int windowFeel = B_NORMAL_WINDOW_FEEL;
    std::uint32_t windowFlags = B_ASYNCHRONOUS_CONTROLS;
    // The Qt flags applyFlags last set (none before its first call).
    Qt::WindowFlags appliedFlags;
    double limits[4] = {0, 30000, 0, 30000};
};

} // namespace platform
