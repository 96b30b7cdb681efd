#pragma once
// The strider on the client: its aim point and six leg targets interpolated
// like its animation, render bounds that follow its hitboxes, and its cannon's
// charge and shot, an envelope effect of fifteen tracks that runs in real time.
#include "client/effects/fx_overlays.h"
#include "client/effects/pixelvisibility.h"
#include "client/entry/interpolatedvar.h"
#include "client/gameplay/keyframe_track.h"
#include "client/player/c_ai_basenpc.h"

// 0 pinch refraction, 1 flash alpha, 2 flash brightness, 3 flash size, 4 bulge size, 5 bulge
// refraction, 6/7 thin beam brightness and width, 8/9 large beam brightness and width, 10 muzzle
// glow and light, 11 the large beam's near-end blend; 12 to 14 are empty.
extern CKeyframeTrack StriderEnvelope[15];

class C_StriderFX : public C_EnvelopeFX
{
public:
	void LimitTime(float limit) override;
	void EffectInit(int entityIndex, int attachment) override;
	void EffectShutdown() override;
	int DrawModel(int flags) override;
	void GetRenderBounds(Vector& mins, Vector& maxs) override;
	// Moves the clock for this frame as drawing does: to where the limit's real-time run has
	// reached, else on by the frame time. Answers the clock.
	float AdvanceClock(float currentTime, float frameTime);

	Vector m_vecTargetPosition{0.0f, 0.0f, 0.0f};
	Vector m_vecBeamStart{0.0f, 0.0f, 0.0f};
	PixelVisHandle m_hFlashVisibility = 0;
	PixelVisHandle m_hBulgeVisibility = 0;
	// The current time at which the clock reaches its limit; 0 when not set.
	float m_flLimitReachTime = 0.0f;
	// What the last draw drew, for whoever watches the timeline.
	struct DrawnParts
	{
		bool thinBeam = false, largeBeam = false, pinch = false, flash = false, bulge = false, glow = false;
		int frameBufferCopies = 0;
	} m_LastDrawn;
};

class C_Strider : public C_AI_BaseNPC
{
public:
	QV_CLIENT_CLASS();
	QV_RECV_TABLE_ACCESS(DT_NPC_Strider);
	static const char* ClassName() { return "C_Strider"; }

	C_Strider();
	~C_Strider() override;

	// Its own map, holding the two histories, chained to its base's on first ask.
	InterpVarMap* GetVarMapping() override;
	void ReceiveMessage(int classID, CBitBufferReader& message) override;
	void OnDataChanged(DataUpdateKind updateType) override;
	void ClientThink() override;
	void GetRenderBounds(Vector& mins, Vector& maxs) override;
	// The legs' targets go where the server put the feet, target 11 to the aim point.
	void UpdateIKLocks(float currentTime) override;

	C_StriderFX m_cannonFX;
	Vector m_vecHitPos{0.0f, 0.0f, 0.0f};
	CInterpolatedVar<Vector> m_iv_vecHitPos;
	Vector m_vecIKTarget[6];
	CInterpolatedVarArray<Vector, 6> m_iv_vecIKTarget;
	Vector m_vecRenderMins{0.0f, 0.0f, 0.0f};
	Vector m_vecRenderMaxs{0.0f, 0.0f, 0.0f};

private:
	InterpVarMap m_StriderVarMap;
};

// The strider's muzzle burst at an entity's attachment; the slime spray of its wounds.
void FX_StriderMuzzleFlash(int entityIndex, int attachment);
void FX_StriderBlood(const Vector& origin, const Vector& normal, float scale);
