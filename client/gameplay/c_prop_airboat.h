#pragma once
// The fan-driven boat as the client holds it: a driveable vehicle whose
// driver's eye rides on a spring, whose view turns back to the heading when the
// mouse rests while the boat moves, with a second crosshair ahead of the bow, a
// headlight, its gun's single ammunition count, and a ring of wake points laid
// along its path on the water.
#include <memory>

#include "client/gameplay/c_prop_vehicle.h"

class CHeadlightEffect;

struct AirboatWakePoint
{
	Vector pos;
	float flExpireTime = 0.0f;
	float flTexCoord = 0.0f;
	float flWidthJitter = 0.0f;
};

class C_PropAirboat : public C_PropVehicleDriveable
{
public:
	QV_CLIENT_CLASS();
	QV_RECV_TABLE_ACCESS(DT_PropAirboat);
	static constexpr int kMaxWakePoints = 16;

	C_PropAirboat();
	~C_PropAirboat() override;

	datadesc_t* GetDataDescMap() override;
	// Its own list of interpolated variables (none), chained to the driveable's.
	InterpVarMap* GetVarMapping() override;
	// The headlight, then the wake sample, then the animating entity's own step.
	bool Simulate() override;
	// The model, then, when it drew, the water effects.
	int DrawModel(int flags) override;
	// On water (level 1) and unless "cl_draw_airboat_wake" is 0: the spray along both
	// floats and the splash stream of the float the boat slides toward, while driven
	// faster than 128; the wake strip once it holds two points.
	void DrawWaterEffects();

	void SmoothEyePosition(Vector& eyeOrigin, QAngle& eyeAngles) override;
	void DriverEntered(C_BasePlayer* driver) override;
	void AdjustCommandView(int role, CUserCmd* cmd) override;
	void DrawVehicleHud() override;
	int VehicleAmmoType() override;
	int VehicleAmmoClip() override { return -1; }
	bool VehicleAmmoUsesClips() override { return false; }
	int VehicleAmmoCount() override { return m_nAmmoCount; }

	// Lays a wake point under the boat when the last lies more than 2 units away.
	void SampleWake(float now, float frameTime);
	// The splash stream's fixed-rate clock: how many particles this frame time
	// emits at one per interval, whatever the frame rate.
	static int StepSplashClock(float frameTime, float interval, float& timeLeft);

	Vector m_vecLastEyePos;
	Vector m_vecLastEyeTarget;
	Vector m_vecEyeSpeed;
	Vector m_vecTargetSpeed;
	float m_flViewIdleTime = 0.0f;
	bool m_bHeadlightIsOn = false;
	int m_nAmmoCount = 0;
	std::unique_ptr<CHeadlightEffect> m_pHeadlightEffect;
	int m_nExactWaterLevel = 0;
	AirboatWakePoint m_WakePoints[kMaxWakePoints];
	int m_nWakeHead = 0;
	int m_nWakeCount = 0;
	float m_flNextWakeSample = 0.0f;
	float m_flSplashInterval = 1.0f / 60.0f;
	float m_flSplashTimeLeft = 0.0f;
	Vector m_vecPhysVelocity;
	InterpVarMap m_AirboatVarMap;

	const AirboatWakePoint& WakePoint(int age) const
	{
		return m_WakePoints[(m_nWakeHead + age) % kMaxWakePoints];
	}

private:
	void UpdateHeadlight();
	// Six spray quads along a float, from start along direction for length units.
	void DrawPontoonSpray(const Vector& start, const Vector& direction, float length, float speed);
	// Splash particles from a float at one every m_flSplashInterval of frame time.
	void DrawPontoonSplash(const Vector& origin, const Vector& direction, float speed);
	void DrawWake();
};
