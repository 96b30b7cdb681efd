#pragma once
// Ropes and cables between two points. The server keeps each rope's
// description (end points, length, slack, width, material, flags) and sends it;
// every client simulates and draws the rope itself. Map ropes form chains: a
// "move_rope" starts one, each "keyframe_rope" is a further point, and each
// draws the segment from itself to the point its "NextKey" names.
#include "server/entity/baseentity.h"
#include "server/entity/sendprop.h"
#include "shared/physics/entity_links.h"

enum
{
	ROPE_RESIZE = 0x01,        // the length follows the end points
	ROPE_BARBED = 0x02,
	ROPE_COLLIDE = 0x04,
	ROPE_SIMULATE = 0x08,      // the client simulates it
	ROPE_BREAKABLE = 0x10,     // any damage breaks it
	ROPE_NO_WIND = 0x20,
	ROPE_INITIAL_HANG = 0x40,  // settles for 5 s when the client first makes it
};

enum
{
	ROPE_LOCK_START = 0x1,
	ROPE_LOCK_END = 0x2,
};

class CRopeKeyframe : public CBaseEntity, public IPositionWatcher
{
public:
	QV_CLASS(CRopeKeyframe, CBaseEntity);
	DATA_DECLARE();
	QV_SERVER_CLASS();

	CRopeKeyframe();

	bool KeyValue(const char* keyName, const char* value) override;
	bool KeyValueVector(const char* keyName, const Vector& value) override
	{
		return BaseClass::KeyValueVector(keyName, value);
	}
	bool KeyValueFloat(const char* keyName, float value) override { return BaseClass::KeyValueFloat(keyName, value); }
	void Precache() override;
	void Activate() override;
	int ShouldTransmit(const TransmitCheck* info) override;
	int UpdateTransmitState() override;
	void SetTransmit(TransmitCheck* info, bool always) override;
	int ObjectCaps() override { return BaseClass::ObjectCaps() & ~CAPS_ACROSS_TRANSITION; }
	int OnTakeDamage(const CTakeDamageInfo& info) override;
	void OnWatchedEntityMoved(CBaseEntity* moved) override;

	// A rope made by code between two entities (or one, when end is null); null when it cannot be made.
	static CRopeKeyframe* CreateRope(CBaseEntity* start, CBaseEntity* end, int startAttachment, int endAttachment,
									 int width, const char* material, int segments);
	// A rope hanging free from one entity.
	static CRopeKeyframe* CreateHangingRope(CBaseEntity* start, int startAttachment, int length, int width,
											const char* material, int segments, bool settle);
	// Shakes the ropes near a point on the clients (explosions and the like).
	static void ShakeRopes(const Vector& position, float radius, float magnitude);

	void Init();
	void UpdateBBox();
	void RecalculateLength();
	void EndpointsChanged();
	void SetStartPoint(CBaseEntity* entity, int attachment = 0);
	void SetEndPoint(CBaseEntity* entity, int attachment = 0);
	// False without the entity, or when a named attachment cannot be found.
	bool GetEndPointPos(int index, Vector& position);
	void SetMaterial(const char* name);
	// Sets the length and slack that make the rope sag that far below its lower end.
	void SetupHangDistance(float hangDistance);
	void EnableWind(bool enable);
	// Lets go of this rope's start and of the ends of the ropes that lead to it.
	void Break();

	void InputSetScrollSpeed(InputData& data);
	void InputSetForce(InputData& data);
	void InputBreak(InputData& data);

	int m_RopeFlags = ROPE_SIMULATE | ROPE_INITIAL_HANG;
	string_t m_iNextLinkName;
	int m_Slack = 0;
	float m_Width = 2.0f;
	float m_TextureScale = 4.0f;
	int m_nSegments = 5;
	string_t m_strRopeMaterialModel;
	int m_iRopeMaterialModel = -1;
	int m_Subdiv = 2;
	int m_RopeLength = 20;
	int m_fLockedPoints = ROPE_LOCK_START | ROPE_LOCK_END;
	bool m_bCreatedFromMapFile = true;
	float m_flScrollSpeed = 0.0f;
	bool m_bStartPointValid = false;
	bool m_bEndPointValid = false;
	EHANDLE m_hStartPoint;
	EHANDLE m_hEndPoint;
	short m_iStartAttachment = 0;
	short m_iEndAttachment = 0;

private:
	void RefreshEndPointValidity();
};
