// Classes of the GUI library that programs outside it (the GUI tests) may use by name; the
// rest of the library stays hidden.
#pragma once

#define TOV_EXPORT __attribute__((visibility("default")))
