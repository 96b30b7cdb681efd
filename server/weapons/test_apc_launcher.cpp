// "test_apc_launcher": a bare launcher for maps that show the armoured car's
// rocket before the car can fire one. On "FireMissile" it aims a hidden laser
// dot at its "target" entity and fires an "apc_missile" at it from its own
// origin at "rocketspeed", guided by the hint volumes named by "missilehint".
#include "brodel1/math/mathlib.h"
#include "platform/brodel0/dbg.h"
#include "server/entity/baseentity.h"
#include "server/entity/entitylist.h"
#include "server/entity/pointentity.h"
#include "server/entry/entityfactory.h"
#include "server/entry/util.h"
#include "server/weapons/apc_missile.h"

class CTestAPCLauncher : public CPointEntity
{
public:
	QV_CLASS(CTestAPCLauncher, CPointEntity);
	DATA_DECLARE();

	void Precache() override { UTIL_PrecacheOther("apc_missile"); }
	void Spawn() override { Precache(); }
	void UpdateOnRemove() override
	{
		if (CBaseEntity* dot = m_hLaserDot.Get())
			UTIL_Remove(dot);
		m_hLaserDot = nullptr;
		BaseClass::UpdateOnRemove();
	}

	void InputFireMissile(InputData&)
	{
		CBaseEntity* target = gEntList.FindEntityByName(nullptr, m_target);
		if (!target)
		{
			Warning("%s: no target '%s' to fire at\n", GetDebugName(), STRING(m_target));
			return;
		}
		if (!m_hLaserDot.Get())
			m_hLaserDot = CreateLaserDot(target->GetAbsOrigin(), this, false);
		CBaseEntity* dot = m_hLaserDot.Get();
		dot->SetAbsOrigin(target->GetAbsOrigin());
		SetLaserDotTarget(dot, target);
		EnableLaserDot(dot, true);

		Vector direction = target->WorldSpaceCenter() - GetAbsOrigin();
		NormalizeVector(direction);
		QAngle angles;
		VectorToAngles(direction, angles);
		CAPCMissile* missile = CAPCMissile::Create(GetAbsOrigin(), angles, direction * m_flRocketSpeed, this);
		if (!missile)
			return;
		if (m_iszHint != STRING_NONE)
			missile->SetGuidanceHint(STRING(m_iszHint));
		missile->StartSeeking();
	}

	string_t m_iszHint;
	float m_flRocketSpeed = 1500.0f;
	EHANDLE m_hLaserDot;
};

DATA_BEGIN(CTestAPCLauncher)
DATA_KEYFIELD(m_iszHint, FIELD_STRING, "missilehint")
DATA_KEYFIELD(m_flRocketSpeed, FIELD_FLOAT, "rocketspeed")
DATA_FIELD(m_hLaserDot, FIELD_EHANDLE)
DATA_INPUTFUNC(FIELD_VOID, "FireMissile", InputFireMissile)
DATA_END()

QV_ENTITY_FACTORY(test_apc_launcher, CTestAPCLauncher);
