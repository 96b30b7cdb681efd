#pragma once
// What only the player's own client receives of it: visible areas, HUD and
// field-of-view settings, posture timers, view punch, and the fog, 3D sky and
// local audio its surroundings are drawn and heard with.
#include <cstdint>

#include "server/entity/ehandle.h"
#include "server/entity/sendprop.h"
#include "server/world/skycamera.h"

// The positions the local soundscape samples, and which of them hold.
struct audioparams_t
{
	DATA_DECLARE_PLAIN();

	Vector localSound[8];
	int32_t soundscapeIndex = 0;
	int32_t localBits = 0; // bit i: localSound[i] holds
	EHANDLE ent;           // the soundscape entity
};

class CPlayerLocalData
{
public:
	DATA_DECLARE_PLAIN();

	// The entity whose network state a change marks; none leaves changes unmarked.
	void SetOwner(CBaseEntity* owner) { m_pOwner = owner; }
	// A field changed: the owning client is sent the table again.
	void MarkChanged();
	// Assigns and marks only when the value differs.
	template <class T, class U> void Set(T& field, const U& value)
	{
		const T stored(value);
		if (!(field == stored))
		{
			field = stored;
			MarkChanged();
		}
	}

	uint8_t m_chAreaBits[32] = {}; // the map areas visible from the player's eye
	int32_t m_iHideHUD = 0;         // HUD elements hidden (bits)
	int32_t m_iFOV = 0;             // requested field of view; 0 the default
	float m_flFOVRate = 0.0f;       // seconds a change of field of view takes
	int32_t m_iDefaultFOV = 0;
	Vector m_vecOverViewpoint;
	bool m_bDucked = false;
	bool m_bDucking = false;
	bool m_bInDuckJump = false;
	float m_flDucktime = 0.0f;     // ms, counts down from 1000 while crouching or standing up
	float m_flDuckJumpTime = 0.0f; // ms
	float m_flJumpTime = 0.0f;     // ms, the duck-jump window after a jump
	int32_t m_nStepside = 0;       // foot of the next step sound
	float m_flFallVelocity = 0.0f;
	int32_t m_nOldButtons = 0;
	QAngle m_vecPunchAngle;
	QAngle m_vecPunchAngleVel;
	bool m_bDrawViewmodel = true;
	bool m_bWearingSuit = false;
	bool m_bPoisoned = false;
	float m_flStepSize = 18.0f;
	bool m_bAllowAutoMovement = true;
	// No 3D sky is area 255.
	sky3dparams_t m_skybox3d;
	// The player's fog: a change marks this record, as the setter does for the other fields.
	struct NetworkVar_m_fog : fogparams_t
	{
		void NetworkStateChanged() override;
	};
	NetworkVar_m_fog m_fog;
	audioparams_t m_audio;
	bool m_bSlowMovement = false;

	// Marks made since construction, for those who watch the record change.
	int m_nChanges = 0;

private:
	CBaseEntity* m_pOwner = nullptr;
};

EXTERN_SEND_TABLE(DT_Local);

// The table proxy of data only the entity's own client may see: the recipients
// become exactly the client of the entity's index.
void* SendProxy_LocalDataOwnerOnly(const SendProp*, const void* structBase, const void* data,
								   CSendProxyRecipients* recipients, int);
