#pragma once
// Sky cameras place the 3D sky box; each knows the area its sky box occupies.
// They form one list. Until the sky-camera entity lands no map can make one,
// so the list is empty and nothing is in a sky box.
#include <cstdint>

#include "server/entity/baseentity.h"

struct sky3dparams_t
{
	int32_t area = 0;
};

class CSkyCamera : public CBaseEntity
{
public:
	DECLARE_CLASS(CSkyCamera, CBaseEntity);

	sky3dparams_t m_skyboxData;
	CSkyCamera* m_pNext = nullptr;
};

// The first camera of the list, or null.
CSkyCamera* GetSkyCameraListHead();
