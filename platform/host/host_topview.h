#pragma once
// A top-down picture of the client's last frame (qvhost --topview): the map's
// world boxes grey, the leaf cells outlined (those the main view's world list
// reached brighter), the main view's frustum as two lines from its eye, and
// the renderables the view drew as dots: green opaque, blue translucent,
// yellow view models. North (+y) is up. With the extras, each projected
// shadow's rectangle on the ground (grey for a blob, orange for a shadow drawn
// from the texture page), each detail sprite drawn as a green dot, as
// bright as it is opaque, and a boat's water: its spray quads outlined white
// and its wake strip pale cyan.
#include <vector>

#include "platform/host/world/host_leafgrid.h"

struct HostViewRecord;
struct HostMeshDraw;
class CHostShadowMgr;

struct HostTopViewExtras
{
	const CHostShadowMgr* shadows = nullptr;
	const std::vector<HostMeshDraw>* draws = nullptr;
};

// False with a warning when the file cannot be written.
bool HostWriteTopView(const char* path, const CHostLeafGrid& grid, const std::vector<HostWorldBox>& world,
					  const std::vector<HostViewRecord>& views, const HostTopViewExtras& extras = HostTopViewExtras());
