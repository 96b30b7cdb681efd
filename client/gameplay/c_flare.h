#pragma once
// The burning signal flare as the client shows it: two glowing sprites that
// flicker about it and fade with how much of it the view can see, a red light
// and a puff of rising smoke each frame, all shrinking away over the last ten
// seconds before it burns out. The flare is its own particle emitter.
#include "client/effects/particles_simple.h"
#include "client/player/c_basecombatcharacter.h"

class C_Flare : public C_BaseCombatCharacter, public CSimpleEmitter
{
public:
	QV_CLIENT_CLASS();
	QV_RECV_TABLE_ACCESS(DT_Flare);
	C_Flare();
	~C_Flare() override;
	// The entity's release, not the emitter's reference count.
	using C_BaseCombatCharacter::Release;

	void OnDataChanged(DataUpdateKind updateType) override;
	// Out of the server's sending range the model hides; back in it shows again.
	void NotifyShouldTransmit(TransmitChange state) override;
	// Once a frame from the particle system, while the flare is in the leaf system.
	void Update(float timeDelta) override;
	void NotifyDestroyParticle(Particle* particle) override;

	// The size the flare burns at now: its scale, shrinking to nothing over the last
	// ten seconds before burnOut (-1: it never goes out).
	static float BurnScale(float scale, float burnOut, float now);
	// One frame's glow, light and smoke for a flare of which the fraction visible of
	// it can be seen.
	void Burn(float visible);
	// Each empty glow slot gets its particle again.
	void RefreshGlowParticles();

	float m_flTimeBurnOut = 0.0f;
	float m_flScale = 0.0f;
	bool m_bLight = true;
	bool m_bSmoke = true;
	uint32_t m_hVisQuery = 0;
	// The red glow and the yellow core.
	SimpleParticle* m_pGlowParticles[2] = {nullptr, nullptr};
};
