#pragma once
// Sprites: camera-facing (or otherwise oriented) quads of a sprite model's
// material. C_SpriteRenderer draws one with glow visibility for glow modes;
// C_Sprite is the client side of the server's sprite entity, blending its
// scale and brightness changes over time.
#include "client/effects/pixelvisibility.h"
#include "client/entry/c_baseentity.h"

class CClientSpriteModel;

// Whether the entity is a first-person view model.
bool IsViewModelEntity(C_BaseEntity* entity);

class C_SpriteRenderer
{
public:
	// 1 when drawn, 0 when not; colour values 0..255.
	int DrawSprite(IClientEntity* entity, const model_t* model, const Vector& origin, const QAngle& angles,
				   float frame, C_BaseEntity* attachedTo, int attachmentIndex, int renderMode, int renderFx,
				   int alpha, int r, int g, int b, float scale);
	// 0..1; scale may grow with distance. The visibility proxy is 2 units.
	virtual float ComputeGlowFactor(const Vector& origin, int renderMode, int renderFx, int alpha, float* scale);
	// Axes by orientation type; a type above 4 writes nothing, so callers start from zero axes.
	static void GetSpriteAxes(int type, const Vector& origin, const QAngle& angles, Vector& forward, Vector& right,
							  Vector& up);

protected:
	// The glow blend of a visibility request with that proxy size.
	float GlowBlendWithProxy(const Vector& origin, float proxySize, int renderMode, int renderFx, int alpha,
							 float* scale);
	PixelVisHandle m_queryHandle = 0;
};

class C_Sprite : public C_BaseEntity, public C_SpriteRenderer
{
public:
	QV_CLIENT_CLASS();
	C_Sprite();

	datadesc_t* GetPredictionDescMap() override;
	// Warns when the model is no sprite, and sets it all the same.
	virtual bool SetModel(const char* name);
	virtual float GetBlendedScale();
	virtual int GetBlendedBrightness();

	void OnDataChanged(DataUpdateKind updateType) override;
	void ClientThink() override;
	void Spawn() override;
	void Precache() override;
	const Vector& GetRenderOrigin() override;
	int DrawModel(int flags) override;
	void GetRenderBounds(Vector& mins, Vector& maxs) override;
	// The world box around the origin that the sprite's scale spans.
	bool ComputeSurroundingBox(Vector* mins, Vector* maxs) override;

	void SetScale(float scale, float time = 0.0f);
	void SetBrightness(int brightness, float time = 0.0f);
	void SetWorldSpaceScale(bool on) { m_bWorldSpaceScale = on; }
	void TurnOn();
	void TurnOff();
	void Animate(float frames);
	void AnimateThink();
	void AnimateUntilDead();
	void Expand(float scaleSpeed, float fadeSpeed);
	void ExpandThink();
	void SpriteInit(const char* name, const Vector& origin);
	static C_Sprite* SpriteCreate(const char* name, const Vector& origin, bool animate);
	// A scale from the server: a new one changes the surrounding box.
	void ReceiveSpriteScale(float scale);

	// Networked.
	CHandleBase m_hAttachedToEntity;
	int m_nAttachment = 0;
	float m_flScaleTime = 0.0f;
	float m_flSpriteScale = 0.0f;
	float m_flSpriteFramerate = 0.0f;
	float m_flGlowProxySize = 2.0f;
	float m_flFrame = 0.0f;
	float m_flBrightnessTime = 0.0f;
	int m_nBrightness = 0;
	bool m_bWorldSpaceScale = false;

	// Client-only.
	float m_flLastTime = 0.0f;
	float m_flMaxFrame = 0.0f;
	float m_flDieTime = 0.0f;
	float m_flScaleFrom = 0.0f;
	float m_flScaleTo = 0.0f;
	float m_flScaleBlendStart = 0.0f;
	int m_nBrightnessFrom = 0;
	int m_nBrightnessTo = 0;
	float m_flBrightnessBlendStart = 0.0f;

	// The glow blend with the networked proxy size.
	float ComputeGlowFactor(const Vector& origin, int renderMode, int renderFx, int alpha, float* scale) override;

protected:
	C_BaseEntity* AttachedEntity() const;

private:
	float m_flExpandScaleSpeed = 0.0f;
	int m_nExpandFadeSpeed = 0;
};
