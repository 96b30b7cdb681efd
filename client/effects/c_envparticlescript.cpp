/*
 * Shows sprites at the attachments of an animated model, driven by its animation events. FireEvent
 * parses the event's text and creates or releases sprites; SimulateParticles then moves the live
 * ones to their attachments and removes the released ones. The two sides communicate through
 * m_nAttachment in the particle, where -1 means released. A change of sequence releases all
 * sprites.
 */
#include "client/effects/c_envparticlescript.h"

#include <cstdio>

#include "platform/engine/material_system.h"

EXTERN_RECV_TABLE(DT_BaseAnimating);

QV_CLIENT_CLASS_IMPL(C_EnvParticleScript, DT_EnvParticleScript, CEnvParticleScript);
RECV_TABLE_BEGIN(C_EnvParticleScript, DT_EnvParticleScript)
RecvPropDataTable("baseclass", 0, 0, &REFERENCE_RECV_TABLE(DT_BaseAnimating)),
	RecvPropFloat(RECV_MEMBER(m_flSequenceScale)),
RECV_TABLE_END()

static_assert(sizeof(Particle) + 2 * sizeof(float) <= MAX_PARTICLE_SIZE, "a scripted sprite fits one block");

// The manager was given pointers to the binding and to this object, so the effect is withdrawn
// before either goes away. An effect that has no manager needs nothing.
C_EnvParticleScript::~C_EnvParticleScript()
{
	if (CParticleMgr* mgr = m_ParticleEffect.GetParticleMgr())
		mgr->RemoveEffect(&m_ParticleEffect);
}

void C_EnvParticleScript::OnPreDataChanged(DataUpdateKind updateType)
{
	C_BaseAnimating::OnPreDataChanged(updateType);
	// Taken before the update is applied, so OnDataChanged can tell whether the sequence changed.
	m_nOldSequence = GetSequence();
}

void C_EnvParticleScript::OnDataChanged(DataUpdateKind updateType)
{
	C_BaseAnimating::OnDataChanged(updateType);
	if (updateType == UPDATE_KIND_CREATED && !m_bAdded)
		m_bAdded = g_ParticleMgr.AddEffect(&m_ParticleEffect, this);
	if (m_nOldSequence != GetSequence())
		ReleaseSprites(nullptr);
}

void C_EnvParticleScript::FireEvent(const Vector& origin, const QAngle& angles, int event, const char* options)
{
	char attachment[256], sprite[256];
	switch (event)
	{
	case kEventCreateSprite:
		// The width of 255 leaves room for the terminator in the 256-byte buffers. Both words must
		// be present or the event is ignored.
		if (options && std::sscanf(options, "%255s %255s", attachment, sprite) == 2)
			CreateSprite(attachment, sprite);
		break;
	case kEventReleaseSprites:
		if (options && std::sscanf(options, "%255s", attachment) == 1)
			ReleaseSprites(attachment);
		break;
	default:
		C_BaseAnimating::FireEvent(origin, angles, event, options);
		break;
	}
}

// The attachment's place, scaled about the entity's origin.
Vector C_EnvParticleScript::PlaceAtAttachment(int attachment)
{
	Vector origin;
	QAngle angles;
	// A failed lookup falls back to the entity's origin, which the scaling below leaves unchanged.
	if (!GetAttachment(attachment, origin, angles))
		origin = GetAbsOrigin();
	if (m_flSequenceScale != 1.0f)
	{
		const Vector& centre = GetAbsOrigin();
		// With the entity at x 100, an attachment at x 110 and a scale of 2, the sprite goes to x
		// 120.
		origin = centre + (origin - centre) * m_flSequenceScale;
	}
	return origin;
}

void C_EnvParticleScript::CreateSprite(const char* attachmentName, const char* spriteName)
{
	const int attachment = LookupAttachment(attachmentName);
	// Only positive indices are stored, which keeps -1 free as the mark of a released sprite.
	if (attachment <= 0)
		return;
	PMaterialHandle material = m_ParticleEffect.FindOrAddMaterial(spriteName);
	auto* p = static_cast<ScriptedParticle*>(m_ParticleEffect.AddParticle(sizeof(ScriptedParticle), material));
	if (!p)
		return;
	float size = 100.0f;
	if (material && material->m_pMaterial)
	{
		bool found = false;
		IMaterialVar* var = material->m_pMaterial->FindMaterialVariable("$spritesize", &found, false);
		if (found && var)
			size = var->GetFloat();
	}
	// The bloat follows the largest sprite so far and never shrinks, so a small sprite cannot cut
	// the bounds of a larger one.
	if (size > m_flMaxParticleSize)
	{
		m_flMaxParticleSize = size;
		m_ParticleEffect.SetBloat(size);
	}
	p->m_flSize = size;
	p->m_nAttachment = attachment;
	p->m_Pos = PlaceAtAttachment(attachment);
}

// Marks the sprites only; the next SimulateParticles removes them. An unknown name releases
// nothing.
void C_EnvParticleScript::ReleaseSprites(const char* attachmentName)
{
	int attachment = -1;
	if (attachmentName)
	{
		attachment = LookupAttachment(attachmentName);
		if (attachment <= 0)
			return;
	}
	Particle* particles[MAX_TOTAL_PARTICLES];
	const int count = m_ParticleEffect.GetParticles(MAX_TOTAL_PARTICLES, particles);
	for (int i = 0; i < count; ++i)
	{
		auto* p = static_cast<ScriptedParticle*>(particles[i]);
		if (!attachmentName || p->m_nAttachment == attachment)
			p->m_nAttachment = -1;
	}
}

void C_EnvParticleScript::SimulateParticles(CParticleSimulateIterator* iterator)
{
	for (Particle* particle = iterator->GetFirst(); particle; particle = iterator->GetNext())
	{
		auto* p = static_cast<ScriptedParticle*>(particle);
		if (p->m_nAttachment == -1)
			iterator->RemoveParticle(p);
		else
			p->m_Pos = PlaceAtAttachment(p->m_nAttachment);
	}
}

void C_EnvParticleScript::RenderParticles(CParticleRenderIterator* iterator)
{
	const VMatrix& modelView = g_ParticleMgr.m_mModelView;
	for (const Particle* particle = iterator->GetFirst(); particle;)
	{
		const auto* p = static_cast<const ScriptedParticle*>(particle);
		Vector view;
		TransformParticle(modelView, p->m_Pos, view);
		RenderParticle_ColorSize(iterator->GetParticleDraw(), view, Vector(1.0f, 1.0f, 1.0f), 1.0f, p->m_flSize);
		particle = iterator->GetNext(ParticleSortKey(view.z, false));
	}
}
