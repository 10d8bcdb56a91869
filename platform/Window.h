// A top-level window of the desktop layer: look, feel and flags mapped to Qt window flags
// and modality, size limits in frame units (a limit of 10 is 11 pixels), close requests and
// activation as hooks. Its children follow its resizing by their modes.
#pragma once

#include "platform/Export.h"

#include <QWidget>
#include <cstdint>

namespace platform {

// Looks, feels and flags keep the values of the platform the programs were written for.
constexpr int B_TITLED_WINDOW_LOOK = 1, B_DOCUMENT_WINDOW_LOOK = 11, B_FLOATING_WINDOW_LOOK = 7,
              B_MODAL_WINDOW_LOOK = 3, B_BORDERED_WINDOW_LOOK = 20, B_NO_BORDER_WINDOW_LOOK = 19;
constexpr int B_NORMAL_WINDOW_FEEL = 0, B_MODAL_APP_WINDOW_FEEL = 1, B_MODAL_ALL_WINDOW_FEEL = 3,
              B_FLOATING_APP_WINDOW_FEEL = 4, B_FLOATING_ALL_WINDOW_FEEL = 6;
constexpr std::uint32_t B_NOT_MOVABLE = 0x1, B_NOT_CLOSABLE = 0x20, B_NOT_ZOOMABLE = 0x40,
                        B_NOT_MINIMIZABLE = 0x4000, B_NOT_H_RESIZABLE = 0x4,
                        B_NOT_V_RESIZABLE = 0x8, B_WILL_ACCEPT_FIRST_CLICK = 0x10,
                        B_NO_WORKSPACE_ACTIVATION = 0x100, B_ASYNCHRONOUS_CONTROLS = 0x80000;

class TOV_EXPORT Window : public QWidget {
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
    double limits[4] = {0, 30000, 0, 30000};
};

} // namespace platform
