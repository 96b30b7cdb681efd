#pragma once
// Area portals tell the engine, per viewer, whether the areas they join see
// each other. Every portal sits in one list that each viewer's visibility
// step walks.
#include "server/entity/baseentity.h"

class CFuncAreaPortalBase : public CBaseEntity
{
public:
	QV_CLASS(CFuncAreaPortalBase, CBaseEntity);
	DATA_DECLARE();

	CFuncAreaPortalBase();
	~CFuncAreaPortalBase() override;

	int ObjectCaps() override;
	// Whether the portal is open for a viewer at origin with that field-of-view
	// factor: closed for a viewer more than 80 units behind its plane.
	virtual bool UpdateVisibility(const Vector& origin, float fovDistanceAdjustFactor);

	int m_portalNumber = -1;

	CFuncAreaPortalBase* m_nextPortal = nullptr; // the global list, in construction order
	CFuncAreaPortalBase* m_previousPortal = nullptr;
};

// Tells every area portal where the next viewer stands.
void UpdateAllAreaPortalVisibility(const Vector& origin, float fovDistanceAdjustFactor);

// Opens or closes, as used by user, every "func_areaportal" whose target is name (letter case
// aside): the portals a door stands in. Walks the portals' own list, not the whole entity list.
void UseAreaPortalsTargeting(CBaseEntity* user, string_t name, bool open);
