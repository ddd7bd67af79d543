#include "platform.h"
// sibling lookup and forced kill: written with the child-process bridge
