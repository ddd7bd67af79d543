#include "platform.h"
// auto-start entries: written with the tray
