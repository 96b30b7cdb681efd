#include "server/world/func_areaportalbase.h"
#include "server/world/skycamera.h"

CSkyCamera* GetSkyCameraListHead() { return nullptr; }

void UpdateAllAreaPortalVisibility(const Vector&, float) {}
