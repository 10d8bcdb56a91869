// The interpreter core's `ti_` functions: each makes sure the GUI library is loaded and
// running (the first GUI statement starts it), then calls the library's function of the
// same name through its table.
#include "gui/TovInterface.h"
#include "gui/ti.h"

#define TOV_TI_FORWARD(result, name, parameters, arguments)                                       \
    result ti_##name parameters { return app->Gui().name arguments; }
TOV_TI_FUNCTIONS(TOV_TI_FORWARD)
#undef TOV_TI_FORWARD
