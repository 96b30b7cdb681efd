#pragma once
// The jeep as the client holds it: a driveable vehicle whose headlight shines
// while the server says it is on, whose driver's eye rides on a spring-damper so
// bumps and speed changes move the view softly (lagging only along the jeep's
// forward direction), and whose driver's view drifts back to the road when the
// mouse rests while the jeep moves.
#include <memory>

#include "client/gameplay/c_prop_vehicle.h"

class CHeadlightEffect;
struct CEffectData;

class C_PropJeep : public C_PropVehicleDriveable
{
public:
	QV_CLIENT_CLASS();
	QV_RECV_TABLE_ACCESS(DT_PropJeep);
	C_PropJeep();
	~C_PropJeep() override;
	const char* GetNetworkClassName() const override { return "C_PropJeep"; }
	// The jeep's own interpolation list, joined to its bases' on first use.
	InterpVarMap* GetVarMapping() override;

	// The headlight each frame, then the animating entity's own step.
	bool Simulate() override;

	void SmoothEyePosition(Vector& eyeOrigin, QAngle& eyeAngles) override;
	void ResetEyeSmoothing() override;
	// The jeep's own view return, then the driveable vehicle's adjustment.
	void AdjustCommandView(int role, CUserCmd* cmd) override;

	// One step of the eye damper over frameTime: eye is the raw eye position on
	// the way in and the smoothed one (with the up offset) on the way out; the
	// three state vectors are the jeep's.
	static void DampenEye(Vector& eye, const QAngle& eyeAngles, float frameTime, Vector& smoothPos, Vector& rawPos,
						  Vector& smoothSpeed);

	Vector m_vecSmoothEyePos;
	Vector m_vecRawEyePos;
	Vector m_vecSmoothEyeSpeed;
	float m_flViewRestTime = 0.0f;
	std::unique_ptr<CHeadlightEffect> m_pHeadlight;
	bool m_bHeadlightIsOn = false;

private:
	void UpdateHeadlight();
	InterpVarMap m_JeepVarMap;
};

// The "WheelDust" effect's one puff: from the effect's origin, normal and scale.
void WheelDustCallback(const CEffectData& data);
