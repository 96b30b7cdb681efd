#pragma once
// An animated model whose animation events put sprites at its attachments and
// keep them there; the model itself is never seen, only its particles.
#include "client/animation/c_baseanimating.h"
#include "client/effects/particles_simple.h"

class C_EnvParticleScript : public C_BaseAnimating, public IParticleEffect
{
public:
	QV_CLIENT_CLASS();
	C_EnvParticleScript() = default;
	~C_EnvParticleScript() override;

	enum
	{
		// "ATTACHMENT SPRITE": a sprite at the named attachment.
		kEventCreateSprite = 6002,
		// "ATTACHMENT": the sprites of that attachment stay where they are and go.
		kEventReleaseSprites = 6003,
	};

	void OnPreDataChanged(DataUpdateKind updateType) override;
	void OnDataChanged(DataUpdateKind updateType) override;
	bool ShouldDraw() override { return true; }
	int DrawModel(int) override { return 0; }
	int GetFxBlend() override { return 0; }
	// The two sprite events, nothing else.
	void FireEvent(const Vector& origin, const QAngle& angles, int event, const char* options) override;

	const Vector& GetSortOrigin() override { return GetAbsOrigin(); }
	void SimulateParticles(CParticleSimulateIterator* iterator) override;
	void RenderParticles(CParticleRenderIterator* iterator) override;
	CParticleEffectBinding& ParticleBinding() { return m_ParticleEffect; }

	float m_flSequenceScale = 1.0f;

private:
	struct ScriptedParticle : public Particle
	{
		int m_nAttachment;
		float m_flSize;
	};
	void CreateSprite(const char* attachmentName, const char* spriteName);
	// Every particle when name is null.
	void ReleaseSprites(const char* attachmentName);
	Vector PlaceAtAttachment(int attachment);

	CParticleEffectBinding m_ParticleEffect;
	float m_flMaxParticleSize = 0.0f;
	int m_nOldSequence = -1;
	bool m_bAdded = false;
};
