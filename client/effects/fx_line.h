#pragma once
// Short-lived world-space geometry drawn straight through the dynamic mesh: the
// self-drawing lines and quads of the effects list, and two lines drawn at once.
#include "brodel1/math/vector.h"
#include "client/effects/clientsideeffects.h"

class IMaterial;

struct FXLineParams
{
	Vector m_vecStart;
	Vector m_vecEnd;
	Vector m_vecStartVelocity;
	Vector m_vecEndVelocity;
	float m_flStartAlpha = 1.0f;
	float m_flEndAlpha = 1.0f;
	float m_flStartScale = 1.0f;
	float m_flEndScale = 1.0f;
	float m_flDieTime = 0.0f;
	float m_flLifetime = 0.0f;
	IMaterial* m_pMaterial = nullptr; // referenced by the caller, released by the line
};

// A line whose ends move, widening and fading over its life.
class CFXLine : public CClientSideEffect
{
public:
	CFXLine(const char* name, const FXLineParams& data);
	~CFXLine() override;
	void Draw(double frameTime) override;
	bool IsActive() override { return m_FXData.m_flLifetime < m_FXData.m_flDieTime; }
	void Destroy() override;
	void Update(double frameTime);

	FXLineParams m_FXData;
};

// A tracer: a streak of a set length running from its start along its direction.
class CFXDiscreetLine : public CClientSideEffect
{
public:
	CFXDiscreetLine(const char* name, const Vector& start, const Vector& direction, float velocity, float length,
					float clipLength, float width, float life, const char* material);
	~CFXDiscreetLine() override;
	void Draw(double frameTime) override;
	bool IsActive() override { return m_flLife > 0.0f; }
	void Destroy() override;
	void Update(double frameTime);

	IMaterial* m_pMaterial = nullptr;
	float m_flLife;
	Vector m_vecStart;
	Vector m_vecDirection;
	float m_flVelocity;
	float m_flTime = 0.0f;
	float m_flClipLength;
	float m_flWidth;
	float m_flLength;
};

enum
{
	FXSTATICLINE_FLIP_HORIZONTAL = 0x1,
	FXSTATICLINE_FLIP_VERTICAL = 0x2,
};

// A still line for a set time.
class CFXStaticLine : public CClientSideEffect
{
public:
	CFXStaticLine(const char* name, const Vector& start, const Vector& end, float scale, float life,
				  const char* material, unsigned int flags);
	~CFXStaticLine() override;
	void Draw(double frameTime) override;
	bool IsActive() override { return m_flLife > 0.0f; }
	void Destroy() override;
	void Update(double frameTime) { m_flLife -= static_cast<float>(frameTime); }

	IMaterial* m_pMaterial = nullptr;
	Vector m_vecStart;
	Vector m_vecEnd;
	unsigned int m_nFlags;
	float m_flLife;
	float m_flHalfWidth;
};

enum
{
	FXQUAD_BIAS_SCALE = 0x1,
	FXQUAD_BIAS_ALPHA = 0x2,
};

struct FXQuadData
{
	unsigned int m_uiFlags = 0;
	IMaterial* m_pMaterial = nullptr; // referenced by the creator, released by the quad
	Vector m_vecOrigin;
	Vector m_vecNormal;
	float m_flStartScale = 0.0f;
	float m_flEndScale = 0.0f;
	float m_flDieTime = 0.0f;
	float m_flLifetime = 0.0f;
	float m_flStartAlpha = 1.0f;
	float m_flEndAlpha = 1.0f;
	Vector m_Color{1.0f, 1.0f, 1.0f};
	float m_flYaw = 0.0f;
	float m_flDeltaYaw = 0.0f;
	float m_flScaleBias = 0.5f;
	float m_flAlphaBias = 0.5f;
};

// A quad facing its normal that grows, fades and turns over its life.
class CFXQuad : public CClientSideEffect
{
public:
	explicit CFXQuad(const FXQuadData& data);
	~CFXQuad() override;
	void Draw(double frameTime) override;
	bool IsActive() override { return m_FXData.m_flLifetime < m_FXData.m_flDieTime; }
	void Destroy() override;
	void Update(double frameTime) { m_FXData.m_flLifetime += static_cast<float>(frameTime); }

	FXQuadData m_FXData;
};

// A shaded box that stays for its life: a debugging aid.
class FX_Cube : public CClientSideEffect
{
public:
	FX_Cube(const Vector& mins, const Vector& maxs, const Vector& colour, float life, const char* material);
	~FX_Cube() override;
	void Draw(double frameTime) override;
	bool IsActive() override { return m_flLife > 0.0f; }

	Vector m_vecMins;
	Vector m_vecMaxs;
	float m_vecColor[3];
	float m_flLife;
	IMaterial* m_pMaterial = nullptr;
};

void FX_DrawLine(const Vector& start, const Vector& end, float halfWidth, IMaterial* material, unsigned char r,
				 unsigned char g, unsigned char b, unsigned char a);
// A line whose ends fade to nothing over fadeLength, at most a quarter of it at each end.
void FX_DrawLineFade(const Vector& start, const Vector& end, float halfWidth, IMaterial* material, unsigned char r,
					 unsigned char g, unsigned char b, unsigned char a, float fadeLength);

// An effect material from "ClientEffect textures", referenced for a line or quad to release.
IMaterial* FX_FindReferencedMaterial(const char* name);

// The effects list's creators: each makes the effect and hands it to the list.
void FX_AddLine(const FXLineParams& data);
void FX_AddStaticLine(const Vector& start, const Vector& end, float scale, float life, const char* material,
					  unsigned int flags);
void FX_AddDiscreetLine(const Vector& start, const Vector& direction, float velocity, float length, float clipLength,
						float scale, float life, const char* material);
void FX_AddCube(const Vector& mins, const Vector& maxs, const Vector& colour, float life, const char* material);
// The box centre ± halfSize on every axis.
void FX_AddCenteredCube(const Vector& centre, float halfSize, const Vector& colour, float life, const char* material);
void FX_AddQuad(const FXQuadData& data);
void FX_AddQuad(const Vector& origin, const Vector& normal, float startSize, float endSize, float sizeBias,
				float startAlpha, float endAlpha, float alphaBias, float yaw, float deltaYaw, const Vector& color,
				float lifeTime, const char* material, unsigned int flags);
