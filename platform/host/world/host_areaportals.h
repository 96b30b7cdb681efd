#pragma once
// The planes of a map's area portals. The host has no compiled visibility:
// a portal's plane comes from the brush the map gives its portal entity.
#include <cstdint>
#include <vector>

#include "platform/host/world/host_trace.h"

struct HostPortalBox
{
	int32_t portal = -1;
	Vector mins, maxs;
};

// Each "func_areaportal" or "func_areaportalwindow" of the entity text with a
// "portalnumber" and a brush "model" "*N" gives the box around brush N's boxes,
// moved by the entity's "origin". Text that does not read ends the search there.
std::vector<HostPortalBox> HostAreaPortals_Find(const char* entityText,
												const std::vector<CHostEngineTrace::BrushBox>& brushes);
// The portal's plane as a viewer at that point sees it: across the box's
// thinnest extent, through its centre, its normal towards the viewer.
void HostAreaPortals_Plane(const HostPortalBox& box, const Vector& viewOrigin, Vector* normal, float* distance);
