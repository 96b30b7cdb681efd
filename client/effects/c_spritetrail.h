#pragma once
// A ribbon behind a moving sprite: the render position is sampled into a ring
// of up to 64 points, each with its own expiry, and drawn each frame as one
// textured strip that narrows and fades with age.
#include "client/effects/c_sprite.h"

struct TrailPoint_t
{
	Vector m_vecScreenPos;
	float m_flExpireTime = 0.0f;
	float m_flTexCoord = 0.0f;
	float m_flWidthVariance = 0.0f;
};

class C_SpriteTrail : public C_Sprite
{
public:
	QV_CLIENT_CLASS();
	const char* GetNetworkClassName() const override { return "C_SpriteTrail"; }
	static constexpr int MAX_SPRITE_TRAIL_POINTS = 64;
	C_SpriteTrail();

	datadesc_t* GetDataDescMap() override;
	const QAngle& GetRenderAngles() override;
	int DrawModel(int flags) override;
	void GetRenderBounds(Vector& mins, Vector& maxs) override
	{
		mins = m_vecRenderMins;
		maxs = m_vecRenderMaxs;
	}
	void OnPreDataChanged(DataUpdateKind updateType) override;
	void OnDataChanged(DataUpdateKind updateType) override;
	void ClientThink() override;

	void SetPointLifetime(float seconds);
	void SetHeadWidth(float width);
	void SetTailWidth(float width);
	void SetHeadWidthVariance(float variance);
	void SetFadeLength(float length);
	void SetTexelsPerUnit(float texels);
	void SetSkyboxTransform(const Vector& origin, float scale);
	bool IsInSkybox() const;

	int StepCount() const { return m_nStepCount; }
	// Point k, 0 the oldest.
	const TrailPoint_t& Point(int k) const { return m_vecSteps[(m_nFirstStep + k) % MAX_SPRITE_TRAIL_POINTS]; }

	float m_flLifeTime = 0.0f;
	float m_flStartWidth = 0.0f;
	float m_flEndWidth = -1.0f;
	float m_flStartWidthVariance = 0.0f;
	float m_flTextureRes = 0.0f;
	float m_flMinFadeLength = 0.0f;
	Vector m_vecSkyboxOrigin;
	float m_flSkyboxScale = 1.0f;

private:
	void SamplePosition();
	void ComputeBounds();
	void RescaleForSkybox();
	TrailPoint_t* Newest() { return &m_vecSteps[(m_nFirstStep + m_nStepCount - 1) % MAX_SPRITE_TRAIL_POINTS]; }

	TrailPoint_t m_vecSteps[MAX_SPRITE_TRAIL_POINTS];
	int m_nFirstStep = 0;
	int m_nStepCount = 0;
	float m_flUpdateTime = 0.0f;
	Vector m_vecPrevSkyboxOrigin;
	float m_flPrevSkyboxScale = 1.0f;
	Vector m_vecRenderMins;
	Vector m_vecRenderMaxs;
};
