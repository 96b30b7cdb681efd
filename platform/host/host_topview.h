#pragma once
// A top-down picture of the client's last frame (qvhost --topview): the map's
// world boxes grey, the leaf cells outlined (those the main view's world list
// reached brighter), the main view's frustum as two lines from its eye, and
// the renderables the view drew as dots: green opaque, blue translucent,
// yellow view models. North (+y) is up.
#include <vector>

#include "platform/host/world/host_leafgrid.h"

struct HostViewRecord;

// False with a warning when the file cannot be written.
bool HostWriteTopView(const char* path, const CHostLeafGrid& grid, const std::vector<HostWorldBox>& world,
					  const std::vector<HostViewRecord>& views);
