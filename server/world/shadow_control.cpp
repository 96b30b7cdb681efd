// "shadow_control": the level-wide direction, colour and reach of the simple
// shadows the client draws under models.
#include <cmath>

#include "brodel1/math/mathlib.h"
#include "platform/quenlib/qstrings.h"
#include "platform/engine/engine_server.h"
#include "server/entity/baseentity.h"
#include "server/entity/sendprop.h"
#include "server/entity/variant.h"
#include "server/entry/entityfactory.h"
#include "server/world/brushes.h"
#include "shared/entity/text_values.h"

class CShadowControl : public CBaseEntity
{
public:
	QV_CLASS(CShadowControl, CBaseEntity);
	DATA_DECLARE();
	QV_SERVER_CLASS();

	bool KeyValue(const char* keyName, const char* value) override
	{
		if (Q_strcasecmp(keyName, "color") == 0)
		{
			color32 colour;
			UTIL_StringToColor32(&colour, value);
			SetColour(colour);
			return true;
		}
		if (Q_strcasecmp(keyName, "angles") == 0)
		{
			QAngle angles;
			UTIL_StringToVector(&angles.x, value);
			if (angles.x == 0.0f && angles.y == 0.0f && angles.z == 0.0f)
				angles = QAngle(80, 30, 0);
			SetDirection(AnglesToForward(angles));
			return true;
		}
		if (Q_strcasecmp(keyName, "direction") == 0)
		{
			// A direction already set from angles is a unit vector and stays.
			if (std::fabs(m_shadowDirection.LengthSqr() - 1.0f) > 0.001f)
			{
				Vector direction;
				UTIL_StringToVector(&direction.x, value);
				SetDirection(direction);
			}
			return true;
		}
		return BaseClass::KeyValue(keyName, value);
	}
	void Spawn() override
	{
		Precache();
		SetSolid(SHAPE_NONE);
	}
	int UpdateTransmitState() override { return SetTransmitState(FL_EDICT_ALWAYS); }
	int ObjectCaps() override { return BaseClass::ObjectCaps() & ~CAPS_ACROSS_TRANSITION; }

	void InputSetAngles(InputData& data)
	{
		QAngle angles;
		UTIL_StringToVector(&angles.x, data.value.String());
		SetDirection(AnglesToForward(angles));
	}

	Vector m_shadowDirection{0.2f, 0.2f, -2.0f};
	color32 m_shadowColor{64, 64, 64, 0};
	float m_flShadowMaxDist = 50.0f;

private:
	void SetDirection(const Vector& direction)
	{
		m_shadowDirection = direction;
		NetworkStateChanged();
	}
	void SetColour(const color32& colour)
	{
		if (colour == m_shadowColor)
			return;
		m_shadowColor = colour;
		NetworkStateChanged();
	}
};

DATA_BEGIN(CShadowControl)
// "color", "direction" and "SetDistance" write their fields straight; the last is the reach's second name.
DATA_KEYFIELD(m_flShadowMaxDist, FIELD_FLOAT, "distance")
DATA_INPUT(m_shadowColor, FIELD_COLOR32, "color")
DATA_INPUT(m_shadowDirection, FIELD_VECTOR, "direction")
DATA_INPUT_NOT_SAVED(m_flShadowMaxDist, FIELD_FLOAT, "SetDistance")
DATA_INPUTFUNC(FIELD_STRING, "SetAngles", InputSetAngles)
DATA_END()

QV_SERVER_CLASS_IMPL(CShadowControl, DT_ShadowControl)
SEND_TABLE_BEGIN(CShadowControl, DT_ShadowControl)
SendPropVector(SEND_MEMBER(m_shadowDirection), -1, PROPF_NOSCALE),
	SendPropInt(SEND_MEMBER(m_shadowColor), 32, PROPF_UNSIGNED, SendProxy_Color32ToInt),
	SendPropFloat(SEND_MEMBER(m_flShadowMaxDist), 0, PROPF_NOSCALE), SEND_TABLE_END()

QV_ENTITY_FACTORY(shadow_control, CShadowControl);
