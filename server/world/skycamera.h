#pragma once
// Sky cameras ("sky_camera") place the 3D sky box; each knows the area its sky
// box occupies. They form one list, newest first.
#include <cstdint>

#include "server/entity/pointentity.h"

// The fog a client draws with; farz -1 means no far clip. Zero but for what is set.
struct fogparams_t
{
	DATA_DECLARE_PLAIN();

	// Told before a field changes: a networked copy marks its owner; the record alone marks nothing.
	virtual void NetworkStateChanged() {}

	bool enable = false;
	bool blend = false;
	Vector dirPrimary;
	color32 colorPrimary;
	color32 colorSecondary;
	float start = 0.0f;
	float end = 0.0f;
	float farz = 0.0f;
};

// Copies every field of from that differs into to, in the record's order,
// calling before() ahead of each change.
template <class Before> void CopyChangedFogParams(fogparams_t& to, const fogparams_t& from, Before before)
{
	auto copy = [&before](auto& field, const auto& value) {
		if (!(field == value))
		{
			before();
			field = value;
		}
	};
	copy(to.enable, from.enable);
	copy(to.blend, from.blend);
	copy(to.dirPrimary, from.dirPrimary);
	copy(to.colorPrimary, from.colorPrimary);
	copy(to.colorSecondary, from.colorSecondary);
	copy(to.start, from.start);
	copy(to.end, from.end);
	copy(to.farz, from.farz);
}

struct sky3dparams_t
{
	DATA_DECLARE_PLAIN();

	int32_t scale = 0;
	Vector origin;
	int32_t area = 0;
	fogparams_t fog;
};

class CSkyCamera : public CLogicalEntity
{
public:
	QV_CLASS(CSkyCamera, CLogicalEntity);
	DATA_DECLARE();

	CSkyCamera();
	~CSkyCamera() override;
	void Spawn() override;
	void Activate() override;

	sky3dparams_t m_skyboxData;
	bool m_bUseAngles = false;
	CSkyCamera* m_pNext = nullptr;
};

// The first camera of the list, or null.
CSkyCamera* GetSkyCameraListHead();
// The sky camera made last that still lives, or null.
CSkyCamera* GetCurrentSkyCamera();
