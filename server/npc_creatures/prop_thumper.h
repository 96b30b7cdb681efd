#pragma once
// "prop_thumper": a machine that pounds the ground and keeps antlions away.
#include "server/animation/baseanimating.h"

class CSoundPatch;

class CPropThumper : public CBaseAnimating
{
public:
	QV_CLASS(CPropThumper, CBaseAnimating);
	DATA_DECLARE();

	~CPropThumper() override;
	void Precache() override;
	void Spawn() override;
	void Think() override;
	void HandleAnimEvent(animevent_t* event) override;
	void StopLoopingSounds() override;
	void InputEnable(InputData& data);
	void InputDisable(InputData& data);
	// One blow of the hammer at the current rate.
	void Thump();

	bool m_bEnabled = false;
	int32_t m_iHammerAttachment = -1;
	CSoundPatch* m_sndMotor = nullptr;
	EHANDLE m_hRepellantEnt;
	int32_t m_iDustScale = 0;
};
