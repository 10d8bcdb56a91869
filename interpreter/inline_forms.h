// The run with the fast paths on (inline_forms.cpp): the executor's inline forms and the
// fused runs. Depends on the command list.
#pragma once

// Runs from `current` on with the fast paths: every inline form ends in a dispatch of its
// own (the labels' addresses), so the processor predicts each form's successor separately;
// where a push or a jump reached a second time starts a fused run of numeric commands
// (fused.h), run_fused takes over until a command it cannot run. Nothing of the inline
// forms can end the run, switch the trace on or need a signal's error, so those are checked
// only around the routines and at jumps. `current` stays exact, so that even a failed
// allocation names the right line. Returns at the end of the list, when the run ends, when
// the trace is switched on, and at a command without a routine.
void run_untraced();
