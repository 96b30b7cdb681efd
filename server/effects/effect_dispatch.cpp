#include "server/effects/effect_dispatch.h"

#include "server/effects/effect_record.h"

void DispatchEffect(const char* name, const CEffectData& data)
{
	EffectRecord("effect %s origin=%s start=%s normal=%s flags=%d entity=%d scale=%.2f magnitude=%.2f "
				 "attachment=%d damagetype=%d hitbox=%d surfaceprop=%d colour=%d",
				 name ? name : "", EffectVector(data.m_vOrigin).c_str(), EffectVector(data.m_vStart).c_str(),
				 EffectVector(data.m_vNormal).c_str(), data.m_fFlags, data.m_nEntIndex, data.m_flScale,
				 data.m_flMagnitude, data.m_nAttachmentIndex, data.m_nDamageType, data.m_nHitBox, data.m_nSurfaceProp,
				 data.m_nColor);
}

namespace
{
class CEffectsServer final : public IEffects
{
public:
	void Sparks(const Vector& position, int magnitude, int trailLength, const Vector* direction) override
	{
		EffectRecord("effects Sparks origin=%s magnitude=%d trail=%d dir=%s", EffectVector(position).c_str(),
					 magnitude, trailLength, direction ? EffectVector(*direction).c_str() : "none");
	}
	void Smoke(const Vector& origin, int modelIndex, float scale, float frameRate) override
	{
		EffectRecord("effects Smoke origin=%s model=%d scale=%.1f framerate=%.1f", EffectVector(origin).c_str(),
					 modelIndex, scale, frameRate);
	}
	void Dust(const Vector& position, const Vector& direction, float size, float speed) override
	{
		EffectRecord("effects Dust origin=%s dir=%s size=%.1f speed=%.1f", EffectVector(position).c_str(),
					 EffectVector(direction).c_str(), size, speed);
	}
};
CEffectsServer g_EffectsServer;
} // namespace

IEffects* g_pEffects = &g_EffectsServer;
