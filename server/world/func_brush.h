#pragma once
// "func_brush": a brush that can be switched on and off, solid as its
// "Solidity" says; and what other code asks of one.
#include <cstdio>

#include "server/world/brushes.h"
#include "server/entity/baseentity.h"

class CFuncBrush : public CBaseEntity
{
public:
	QV_CLASS(CFuncBrush, CBaseEntity);
	DATA_DECLARE();

	enum
	{
		BRUSHSOLID_TOGGLE = 0,
		BRUSHSOLID_NEVER = 1,
		BRUSHSOLID_ALWAYS = 2,
	};

	void Spawn() override
	{
		SetMoveType(MOVETYPE_PUSH);
		SetSolid(SHAPE_BSP);
		if (m_iSolidity == BRUSHSOLID_NEVER)
			AddSolidFlags(SOLIDF_NOT_SOLID);
		UseOwnModel(this);
		if (m_iDisabled && IsOn())
			TurnOff();
		if (m_iName == STRING_NONE || m_iParent == STRING_NONE)
			AddFlag(FL_WORLDBRUSH);
		CreateVPhysics();
	}
	bool CreateVPhysics() override
	{
		CreateBrushPhysics(this, false);
		return true;
	}
	int ObjectCaps() override
	{
		int caps = BaseClass::ObjectCaps();
		return (m_spawnflags & 0x2) ? caps : caps | 0x10;
	}
	int DrawDebugTextOverlays() override
	{
		int line = BaseClass::DrawDebugTextOverlays();
		if (m_debugOverlays & 0x1)
		{
			const QAngle& angles = GetLocalAngles();
			char text[96];
			std::snprintf(text, sizeof(text), "angles: %g %g %g", angles.x, angles.y, angles.z);
			EntityText(line++, text, 0.0f);
		}
		return line;
	}
	bool IsOn() const { return !IsEffectActive(EFFECTF_NODRAW); }
	void TurnOff()
	{
		if (!IsOn())
			return;
		if (m_iSolidity != BRUSHSOLID_ALWAYS)
			AddSolidFlags(SOLIDF_NOT_SOLID);
		AddEffects(EFFECTF_NODRAW);
		m_iDisabled = 1;
	}
	void TurnOn()
	{
		if (IsOn())
			return;
		if (m_iSolidity != BRUSHSOLID_NEVER)
			RemoveSolidFlags(SOLIDF_NOT_SOLID);
		RemoveEffects(EFFECTF_NODRAW);
		UpdateTransmitState();
	}
	void InputEnable(InputData&) { TurnOn(); }
	void InputDisable(InputData&) { TurnOff(); }
	void InputToggle(InputData&)
	{
		if (IsOn())
			TurnOff();
		else
			TurnOn();
	}

	int m_iSolidity = BRUSHSOLID_TOGGLE;
	int m_iDisabled = 0;
	bool m_bSolidBsp = false;
	string_t m_iszExcludedClass;
};

// The class name of NPCs that walk through the brush ("excludednpc"); null for none or another entity.
const char* FuncBrushExcludedNPCClass(CBaseEntity* entity);
// The brush's "Solidity" (0 toggled, 1 never, 2 always); -1 for anything else.
int FuncBrushSolidity(CBaseEntity* entity);
