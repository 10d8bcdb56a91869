// Routines of command types whose subsystems are still to come. Each reports that its
// command is not available yet; a subsystem that implements a routine removes it here.
#include "interpreter/diagnostics.h"
#include "interpreter/executor.h"
#include "interpreter/routines.h"

namespace {
void unavailable(const command *cmd)
{
    errorf(eERROR, "Command %s (%d) is not available in this build", explanation[cmd->type], cmd->type);
}
} // namespace


// The user-interface statements.
void gui_bitmapdrag(command *cmd) { unavailable(cmd); }
void gui_buttonimage(command *cmd) { unavailable(cmd); }
void gui_checkboximage(command *cmd) { unavailable(cmd); }
void gui_checkboxset(command *cmd) { unavailable(cmd); }
void gui_colorcontrol1(command *cmd) { unavailable(cmd); }
void gui_colorcontrol2(command *cmd) { unavailable(cmd); }
void gui_createbutton(command *cmd) { unavailable(cmd); }
void gui_createcheckbox(command *cmd) { unavailable(cmd); }
void gui_createradiobutton(command *cmd) { unavailable(cmd); }
void gui_createtext(command *cmd) { unavailable(cmd); }
void gui_createtextcontrol(command *cmd) { unavailable(cmd); }
void gui_dropzone(command *cmd) { unavailable(cmd); }
void gui_option1(command *cmd) { unavailable(cmd); }
void gui_option2(command *cmd) { unavailable(cmd); }
void gui_option3(command *cmd) { unavailable(cmd); }
void gui_option4(command *cmd) { unavailable(cmd); }
void gui_option5(command *cmd) { unavailable(cmd); }
void gui_radioset(command *cmd) { unavailable(cmd); }
void gui_scrollbar(command *cmd) { unavailable(cmd); }
void gui_scrollbarset1(command *cmd) { unavailable(cmd); }
void gui_scrollbarset2(command *cmd) { unavailable(cmd); }
void gui_slider1(command *cmd) { unavailable(cmd); }
void gui_slider2(command *cmd) { unavailable(cmd); }
void gui_slider3(command *cmd) { unavailable(cmd); }
void gui_slider4(command *cmd) { unavailable(cmd); }
void gui_slider5(command *cmd) { unavailable(cmd); }
void gui_slider6(command *cmd) { unavailable(cmd); }
void gui_statusbar(command *cmd) { unavailable(cmd); }
void gui_statusbarset(command *cmd) { unavailable(cmd); }
void gui_text2(command *cmd) { unavailable(cmd); }
void gui_textalign(command *cmd) { unavailable(cmd); }
void gui_textcontrol2(command *cmd) { unavailable(cmd); }
void gui_textcontrol3(command *cmd) { unavailable(cmd); }
void gui_textcontrol4(command *cmd) { unavailable(cmd); }
void gui_tooltip(command *cmd) { unavailable(cmd); }
void gui_tooltipcolor(command *cmd) { unavailable(cmd); }

// Temporary stand-ins for function values that their topics (system, streams, print,
// screen, user interface) do not define yet; each topic deletes its lines when it does.
