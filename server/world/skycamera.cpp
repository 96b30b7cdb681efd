#include "server/world/skycamera.h"
#include "server/world/func_areaportalbase.h"

CSkyCamera* GetSkyCameraListHead() { return nullptr; }

void UpdateAllAreaPortalVisibility(const Vector&, float) {}
