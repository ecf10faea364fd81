// The sentinel's meta-object (its header is read by moc beside this file).
#include "log_sentinel.h"
