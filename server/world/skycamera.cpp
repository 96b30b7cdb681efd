#include "server/world/skycamera.h"

CSkyCamera* GetSkyCameraListHead() { return nullptr; }

