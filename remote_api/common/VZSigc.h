#pragma once
// libsigc++'s signals, safe to include after Qt headers: Qt's keyword macros
// (slots, signals, emit) would otherwise rewrite libsigc++'s own names.

#pragma push_macro("slots")
#pragma push_macro("signals")
#pragma push_macro("emit")
#undef slots
#undef signals
#undef emit
#include <sigc++/signal.h>
#pragma pop_macro("emit")
#pragma pop_macro("signals")
#pragma pop_macro("slots")
