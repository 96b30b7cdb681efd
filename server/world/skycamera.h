#pragma once
// Sky cameras place the 3D sky box; each knows the area its sky box occupies.
// They form one list. No map can make one, so the list is empty and nothing
// is in a sky box.
// Stand-in: waits for "sky_camera".
#include <cstdint>

#include "server/entity/baseentity.h"

// The fog a client draws with; farz -1 means no far clip.
struct fogparams_t
{
	DATA_DECLARE_PLAIN();

	bool operator==(const fogparams_t& other) const;

	bool enable = false;
	bool blend = false;
	Vector dirPrimary;
	color32 colorPrimary;
	color32 colorSecondary;
	float start = 0.0f;
	float end = 0.0f;
	float farz = -1.0f;
};

struct sky3dparams_t
{
	DATA_DECLARE_PLAIN();

	int32_t scale = 0;
	Vector origin;
	int32_t area = 0;
	fogparams_t fog;
};

class CSkyCamera : public CBaseEntity
{
public:
	QV_CLASS(CSkyCamera, CBaseEntity);

	sky3dparams_t m_skyboxData;
	CSkyCamera* m_pNext = nullptr;
};

// The first camera of the list, or null.
CSkyCamera* GetSkyCameraListHead();
