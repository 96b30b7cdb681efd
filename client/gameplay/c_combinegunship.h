#pragma once
// The gunship on the client: its belly cannon's charge and shot drawn as an
// envelope effect on the effect's own clock, the tables of keyframe tracks
// that drive it, and the view-facing quad the big machines' effects share.
#include <cstdint>

#include "client/effects/fx_overlays.h"
#include "client/effects/pixelvisibility.h"
#include "client/gameplay/c_npc_barnacle.h"
#include "client/gameplay/keyframe_track.h"

class IMaterial;

// The gunship cannon's ten tracks: 2 flash brightness, 3 flash size, 4 beam brightness,
// 5 beam width, 8 light; the others are empty.
extern CKeyframeTrack GunshipEnvelope[10];

class C_GunshipFX : public C_EnvelopeFX
{
public:
	int DrawModel(int flags) override;
	void GetRenderBounds(Vector& mins, Vector& maxs) override;

	Vector m_vecTargetPosition{0.0f, 0.0f, 0.0f};
	Vector m_vecBeamStart{0.0f, 0.0f, 0.0f};
};

class C_CombineGunship : public C_BaseHelicopter
{
public:
	QV_CLIENT_CLASS();
	QV_RECV_TABLE_ACCESS(DT_CombineGunship);
	static const char* ClassName() { return "C_CombineGunship"; }
	~C_CombineGunship() override;

	void ReceiveMessage(int classID, CBitBufferReader& message) override;
	void OnDataChanged(DataUpdateKind updateType) override;

	C_GunshipFX m_cannonFX;
	Vector m_vecHitPos{0.0f, 0.0f, 0.0f};
};

// One quad of the bound material that faces the current view origin; colour bytes red, green,
// blue, alpha.
void DrawViewFacingQuad(const Vector& centre, float width, float height, const uint8_t colour[4]);
// The quad's corners in drawing order, with the axes that face the eye at viewOrigin (viewUp and
// viewRight settle the turn about the line of sight).
void ViewFacingQuadCorners(const Vector& centre, float width, float height, const Vector& viewOrigin,
						   const Vector& viewUp, const Vector& viewRight, Vector corners[4]);

// The big machines' cannon message: its kind byte and the point after it (zeros where the message
// ends early).
void ReadCannonMessage(CBitBufferReader& message, int& kind, Vector& point);
// The box holding the render origin and the beam's far end, relative to the render origin.
void CannonRenderBounds(const Vector& origin, const Vector& target, Vector& mins, Vector& maxs);
// An effect material of "ClientEffect textures" (null without a material system).
IMaterial* CannonMaterial(const char* name);
// 255 x scale as a byte, the fraction cut off.
uint8_t CannonByte(float scale);
// A dynamic light of the effects interface at a point for this frame.
void CannonLight(int key, const Vector& origin, float r, float g, float b, float radius);
