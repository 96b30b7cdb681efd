// Two map entities that only hand values to the client: the distances over
// which detail props fade, and the texture frame of brush faces.
#include <cstdlib>
#include <cstring>

#include "platform/engine/engine_server.h"
#include "server/entity/entitylist.h"
#include "server/entity/pointentity.h"
#include "server/entity/sendprop.h"
#include "server/entity/variant.h"
#include "server/entry/entityfactory.h"
#include "server/entry/mapentities.h"

class CEnvDetailController : public CBaseEntity
{
public:
	QV_CLASS(CEnvDetailController, CBaseEntity);
	QV_SERVER_CLASS();

	int UpdateTransmitState() override { return SetTransmitState(FL_EDICT_ALWAYS); }
	// Takes every key: the two distances, and nothing else, not even a name.
	bool KeyValue(const char* key, const char* value) override
	{
		if (!std::strcmp(key, "fademindist"))
			Set(m_flFadeStartDist, MapEntity_KeyFloat(key, value));
		else if (!std::strcmp(key, "fademaxdist"))
			Set(m_flFadeEndDist, MapEntity_KeyFloat(key, value));
		return true;
	}

	float m_flFadeStartDist = 0.0f;
	float m_flFadeEndDist = 0.0f;

private:
	void Set(float& field, float value)
	{
		if (field != value)
		{
			field = value;
			NetworkStateChanged();
		}
	}
};

QV_SERVER_CLASS_IMPL(CEnvDetailController, DT_DetailController)
SEND_TABLE_BEGIN(CEnvDetailController, DT_DetailController)
SendPropFloat(SEND_MEMBER(m_flFadeStartDist), 32, 0), SendPropFloat(SEND_MEMBER(m_flFadeEndDist), 32, 0),
	SEND_TABLE_END()

QV_ENTITY_FACTORY(env_detail_controller, CEnvDetailController);

class CTextureToggle : public CPointEntity
{
public:
	QV_CLASS(CTextureToggle, CPointEntity);
	DATA_DECLARE();

	void InputIncrementBrushTexIndex(InputData&)
	{
		// The frame grows past 255 here; the wire carries its low 8 bits.
		ForEachTarget([](CBaseEntity* target) { target->m_iTextureFrameIndex += 1; target->NetworkStateChanged(); });
	}
	void InputSetBrushTexIndex(InputData& data)
	{
		const int frame = data.value.Int();
		ForEachTarget([frame](CBaseEntity* target) {
			if (target->m_iTextureFrameIndex != frame)
			{
				target->m_iTextureFrameIndex = frame;
				target->NetworkStateChanged();
			}
		});
	}

private:
	template <class F> void ForEachTarget(F apply)
	{
		if (!m_target)
			return;
		for (CBaseEntity* target = gEntList.FindEntityByName(nullptr, m_target); target;
			 target = gEntList.FindEntityByName(target, m_target))
			apply(target);
	}
};

DATA_BEGIN(CTextureToggle)
DATA_INPUTFUNC(FIELD_VOID, "IncrementTextureIndex", InputIncrementBrushTexIndex)
DATA_INPUTFUNC(FIELD_INTEGER, "SetTextureIndex", InputSetBrushTexIndex)
DATA_END()

QV_ENTITY_FACTORY(env_texturetoggle, CTextureToggle);
