#include "server/world/sentences.h"

int PlayNextSentenceOfGroup(CBaseEntity*, const char*, float, int, int, int, int, bool) { return -1; }
