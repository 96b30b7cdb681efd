#pragma once
// Area portals open or close per viewer. Until the area-portal entities land
// there are none, and every viewer's visibility step walks an empty list.
#include "server/entity/baseentity.h"

class CFuncAreaPortalBase : public CBaseEntity
{
public:
	DECLARE_CLASS(CFuncAreaPortalBase, CBaseEntity);

	// Whether the portal is open for a viewer at origin with that field-of-view factor.
	virtual bool UpdateVisibility(const Vector& origin, float fovDistanceAdjustFactor) { return false; }
};

// Tells every area portal where the next viewer stands.
void UpdateAllAreaPortalVisibility(const Vector& origin, float fovDistanceAdjustFactor);
