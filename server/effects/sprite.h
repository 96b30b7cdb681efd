#pragma once
// The networked sprite (glows, flares, laser ends, machine eyes), the mark at
// the far end of a spotlight, and the sprite that also leaves a ribbon behind.
// The server keeps the sprite's frame, rate, scale and brightness, animates the
// frame counter, grows and fades it, and follows what it is attached to.
#include <cmath>

#include "server/entity/baseentity.h"
#include "server/entity/sendprop.h"

enum
{
	SF_SPRITE_STARTON = 0x1,
	SF_SPRITE_ONCE = 0x2,
	SF_SPRITE_TEMPORARY = 0x8000,
};

constexpr float kMaxSpriteScale = 64.0f;

class CSprite : public CBaseEntity
{
public:
	QV_CLASS(CSprite, CBaseEntity);
	DATA_DECLARE();
	QV_SERVER_CLASS();
	datadesc_t* GetPredictionDescMap() override;

	CSprite();

	void ComputeSurroundingBox(Vector* worldMins, Vector* worldMaxs) override;
	int ShouldTransmit(const TransmitCheck* info) override;
	int UpdateTransmitState() override;
	void Spawn() override;
	void Precache() override;
	void SetModel(const char* modelName) override;
	int ObjectCaps() override;
	void OnRestore() override;
	void Use(CBaseEntity* activator, CBaseEntity* caller, UseMode useType, float value) override;

	// Null (with a warning) when the factory does not make a sprite.
	static CSprite* SpriteCreate(const char* spriteName, const Vector& origin, bool animate);
	// The same, made as an entity the running command's client also makes ahead of the server;
	// null when none could be made.
	static CSprite* SpriteCreatePredictable(const char* module, int line, const char* spriteName,
											const Vector& origin, bool animate);
	void SpriteInit(const char* spriteName, const Vector& origin);

	void TurnOn();
	void TurnOff();
	bool IsOn() const { return !IsEffectActive(EFFECTF_NODRAW); }
	void SetBrightness(int brightness, float duration = 0.0f);
	void SetScale(float scale, float duration = 0.0f);
	void SetSpriteScale(float scale);
	void SetTransparency(int renderMode, int r, int g, int b, int a, int renderFx);
	void SetAttachment(CBaseEntity* entity, int attachment);
	void SetWorldSpaceScale(bool worldSpace);
	void SetGlowProxySize(float size);
	void SetFrameRate(float rate) { NetworkSet(m_flSpriteFramerate, rate); }
	// Grows by scaleSpeed and loses fadeSpeed of alpha a second, and goes once the alpha is spent.
	void Expand(float scaleSpeed, float fadeSpeed);
	void FadeAndDie(float duration);
	void Animate(float frames);
	float Frame() const { return m_flFrame; }
	float MaxFrame() const { return m_flMaxFrame; }
	float GetScale() const { return m_flSpriteScale; }
	int GetBrightness() const { return m_nBrightness; }

	void AnimateThink();
	void ExpandThink();
	void AnimateUntilDead();
	void BeginFadeOutThink();

	void InputHideSprite(InputData& data);
	void InputShowSprite(InputData& data);
	void InputToggleSprite(InputData& data);

	EHANDLE m_hAttachedToEntity;
	int m_nAttachment = 0;
	float m_flSpriteFramerate = 0.0f;
	float m_flFrame = 0.0f;
	float m_flDieTime = 0.0f;
	int m_nBrightness = 0;
	float m_flBrightnessTime = 0.0f;
	float m_flSpriteScale = 0.0f;
	float m_flScaleTime = 0.0f;
	bool m_bWorldSpaceScale = false;
	float m_flGlowProxySize = 2.0f;
	float m_flLastTime = 0.0f;
	float m_flMaxFrame = 0.0f;
	float m_flStartScale = 0.0f;
	float m_flDestScale = 0.0f;
	float m_flScaleTimeStart = 0.0f;
	int m_nStartBrightness = 0;
	int m_nDestBrightness = 0;
	float m_flBrightnessTimeStart = 0.0f;
};

// Marks where a spotlight's beam ends; the client draws the light there.
class CSpotlightEnd : public CBaseEntity
{
public:
	QV_CLASS(CSpotlightEnd, CBaseEntity);
	DATA_DECLARE();
	QV_SERVER_CLASS();

	void Spawn() override;
	int ObjectCaps() override;

	float m_flLightScale = 0.0f;
	float m_Radius = 0.0f;
	Vector m_vSpotlightDir;
	Vector m_vSpotlightOrg;
};

// A sprite that the client also draws as a fading ribbon along its path. The
// widths and fade length are kept in ribbon space (divided by the skybox scale)
// and the texture resolution multiplied by it.
class CSpriteTrail : public CSprite
{
public:
	QV_CLASS(CSpriteTrail, CSprite);
	DATA_DECLARE();
	QV_SERVER_CLASS();

	CSpriteTrail();
	datadesc_t* GetPredictionDescMap() override;

	static CSpriteTrail* SpriteTrailCreate(const char* spriteName, const Vector& origin, bool animate);
	void SetLifeTime(float seconds) { NetworkSet(m_flLifeTime, seconds); }
	void SetStartWidth(float width);
	void SetEndWidth(float width);
	void SetStartWidthVariance(float variance);
	void SetMinFadeLength(float length);
	void SetTextureResolution(float texelsPerUnit);
	void SetSkybox(const Vector& origin, float scale);
	bool IsInSkybox() const;

	float m_flLifeTime = 0.0f;
	float m_flStartWidth = 0.0f;
	float m_flEndWidth = -1.0f;
	float m_flStartWidthVariance = 0.0f;
	float m_flTextureRes = 0.0f;
	float m_flMinFadeLength = 0.0f;
	Vector m_vecSkyboxOrigin;
	float m_flSkyboxScale = 1.0f;

private:
	// A sky camera whose scale is 0 (or no number) would make the ribbon infinite: such a scale counts as 1.
	static float UsableScale(float scale) { return scale != 0.0f && std::isfinite(scale) ? scale : 1.0f; }
	float Scale() const { return UsableScale(m_flSkyboxScale); }
};
