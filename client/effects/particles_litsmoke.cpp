/*
 * Lights smoke particles on the CPU and hands one of the two lights on to shaders. Init resets an
 * emitter's light record, the two setters fill it, and RenderParticles passes each particle's
 * colour through LitColour and LitParticleColour255 before drawing. StartRender copies the second
 * light into the particle manager, where ParticleSphereProxy reads it when a material is bound, so
 * publishing has to come before binding.
 */
#include "client/effects/particles_litsmoke.h"

#include <algorithm>
#include <cmath>

#include "client/materialproxies/proxybase.h"
#include "platform/engine/material_system.h"

void AddParticleLight(const ParticleLight& light, const Vector& position, Vector& colour)
{
	// An unset light has intensity 0; without this return it would still add 1000 times its colour
	// to a particle sitting on its position.
	if (light.m_flIntensity == 0.0f)
		return;
	const Vector d = position - light.m_vPos;
	const float distSq = DotProduct(d, d);
	// Intensity 100 gives 1 at distance 10 and 0.25 at distance 20. Within 0.01 units the fixed
	// 1000 avoids dividing by almost nothing.
	const float scale = distSq > 0.0001f ? light.m_flIntensity / distSq : 1000.0f;
	colour += light.m_vColor * scale;
}

void InitParticleLightInfo(ParticleLightInfo& info, CParticleMgr* mgr, PMaterialHandle material)
{
	// Wipes lights set earlier, so set them after this call. A null material leaves the shader
	// flag false, and both lights are then added on the CPU.
	info = ParticleLightInfo();
	info.m_pParticleMgr = mgr;
	if (!material || !material->m_pMaterial)
		return;
	bool found = false;
	IMaterialVar* var = material->m_pMaterial->FindMaterialVariable("$USINGPIXELSHADER", &found, false);
	info.m_bUsingPixelShader = found && var && var->GetInt() != 0;
}

Vector LitParticleColour(const ParticleLightInfo& info, const Vector& position, const Vector& baseColour)
{
	Vector lit = info.m_vAmbient + baseColour;
	AddParticleLight(info.m_Light1, position, lit);
	// A shader that lights particles adds the second light itself; adding it here too would count
	// it twice.
	if (!info.m_bUsingPixelShader)
		AddParticleLight(info.m_Light2, position, lit);
	return lit;
}

Vector LitParticleColour255(const Vector& lit)
{
	// (2, 1, 0.5) is multiplied by 127.5 to give (255, 127.5, 63.75), so an overbright colour
	// keeps its hue instead of clipping towards white.
	const float largest = std::max(lit.x, std::max(lit.y, lit.z));
	return lit * (largest > 1.0f ? 255.0f / largest : 255.0f);
}

void PublishParticleLight(const ParticleLightInfo& info)
{
	// The manager holds a single directional light, so each publish replaces the one before.
	CParticleMgr* mgr = info.m_pParticleMgr ? info.m_pParticleMgr : &g_ParticleMgr;
	mgr->m_vDirectionalLightPos = info.m_Light2.m_vPos;
	mgr->m_vDirectionalLightColor = info.m_Light2.m_vColor;
	mgr->m_flDirectionalLightIntensity = info.m_Light2.m_flIntensity;
}

void CLitSmokeEmitter::Init(const char* materialName, const Vector& sortOrigin)
{
	m_hMaterial = GetPMaterial(materialName);
	if (m_hMaterial && m_hMaterial->m_pMaterial)
		InitParticleLightInfo(m_Light, &g_ParticleMgr, m_hMaterial);
	SetSortOrigin(sortOrigin);
	m_bInitted = true;
}

void CLitSmokeEmitter::SetLight(const Vector& position, const Vector& colour, float intensity)
{
	m_Light.m_Light1.m_vPos = position;
	m_Light.m_Light1.m_vColor = colour;
	m_Light.m_Light1.m_flIntensity = intensity;
}

void CLitSmokeEmitter::SetDirectionalLight(const Vector& position, const Vector& colour, float intensity)
{
	m_Light.m_Light2.m_vPos = position;
	m_Light.m_Light2.m_vColor = colour;
	m_Light.m_Light2.m_flIntensity = intensity;
}

LitSmokeParticle* CLitSmokeEmitter::AddLitSmokeParticle(const Vector& origin)
{
	// Asking for the full LitSmokeParticle size is what makes the cast valid.
	auto* p = static_cast<LitSmokeParticle*>(AddParticle(sizeof(LitSmokeParticle), m_hMaterial, origin));
	if (!p)
		return nullptr;
	p->m_vecVelocity = Vector(0, 0, 0);
	p->m_uchColor[0] = p->m_uchColor[1] = p->m_uchColor[2] = 255;
	p->m_uchAlpha = 255;
	p->m_flLifetime = 0.0f;
	p->m_flDieTime = 1.0f;
	p->m_uchStartSize = p->m_uchEndSize = 1;
	return p;
}

void CLitSmokeEmitter::StartRender(VMatrix&) { PublishParticleLight(m_Light); }

void CLitSmokeEmitter::SimulateParticles(CParticleSimulateIterator* iterator)
{
	const float dt = iterator->GetTimeDelta();
	for (Particle* particle = iterator->GetFirst(); particle; particle = iterator->GetNext())
	{
		// The inherited update rules are not used here: they expect SimpleParticle, whose layout
		// differs.
		auto* p = static_cast<LitSmokeParticle*>(particle);
		p->m_flLifetime += dt;
		p->m_Pos += p->m_vecVelocity * dt;
		if (p->m_flLifetime >= p->m_flDieTime)
			iterator->RemoveParticle(p);
	}
}

Vector CLitSmokeEmitter::LitColour(const Vector& position, const Vector& baseColour) const
{
	return LitParticleColour(m_Light, position, baseColour);
}

void CLitSmokeEmitter::RenderParticles(CParticleRenderIterator* iterator)
{
	const VMatrix& modelView = g_ParticleMgr.m_mModelView;
	for (const Particle* particle = iterator->GetFirst(); particle;)
	{
		const auto* p = static_cast<const LitSmokeParticle*>(particle);
		Vector view;
		TransformParticle(modelView, p->m_Pos, view);
		// Share of life passed; a die time of 0 counts as fully aged rather than dividing by zero.
		const float f = p->m_flDieTime > 0.0f ? p->m_flLifetime / p->m_flDieTime : 1.0f;
		const Vector base(p->m_uchColor[0] / 255.0f * f, p->m_uchColor[1] / 255.0f * f, p->m_uchColor[2] / 255.0f * f);
		// Half a sine wave: nothing at birth and death, the full m_uchAlpha at mid-life. An alpha
		// of 200 is about 141 a quarter of the way through.
		const float alpha = std::sin(3.14159265f * f) * (p->m_uchAlpha / 255.0f) * 255.0f;
		const float size = p->m_uchStartSize + f * (p->m_uchEndSize - p->m_uchStartSize);
		// Lighting takes m_Pos, in the same space as the lights, while drawing takes the
		// view-space position.
		RenderParticle_Color255Size(iterator->GetParticleDraw(), view, LitParticleColour255(LitColour(p->m_Pos, base)),
									alpha, size);
		particle = iterator->GetNext(ParticleSortKey(view.z, false));
	}
}

// --- the proxy that hands the published light to a particle material --------------------------

namespace
{
class ParticleSphereProxy final : public IMaterialProxy
{
public:
	bool Init(IMaterial* material, KeyValues*) override
	{
		// Either variable may be absent: Init still succeeds and OnBind skips the missing one.
		m_pLightPosition = ProxyFindVar(material, "$light_position", false);
		m_pLightColor = ProxyFindVar(material, "$light_color", false);
		return true;
	}
	void OnBind(void* proxyData) override
	{
		if (!proxyData)
			return;
		const CParticleMgr* mgr = static_cast<const CParticleMgr*>(proxyData);
		if (m_pLightPosition)
		{
			Vector view;
			TransformParticle(mgr->m_mModelView, mgr->m_vDirectionalLightPos, view);
			m_pLightPosition->SetVector(&view.x, 3);
		}
		if (m_pLightColor)
		{
			const Vector colour = mgr->m_vDirectionalLightColor * mgr->m_flDirectionalLightIntensity;
			m_pLightColor->SetVector(&colour.x, 3);
		}
	}
	void Release() override { delete this; }

private:
	IMaterialVar* m_pLightPosition = nullptr;
	IMaterialVar* m_pLightColor = nullptr;
};
} // namespace

QV_MATERIAL_PROXY(ParticleSphereProxy, "ParticleSphereProxy");
