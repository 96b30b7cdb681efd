/*
 * Runs the short glows and holds the base for larger effects that follow an attachment. A glow is
 * set up by its maker, handed over through ActivateOwnedGlow, and then fades a step each time
 * ShouldDraw is called. C_EnvelopeFX works by state instead: EffectInit and EffectShutdown only
 * set fields, and the next Update adds the effect to the leaf system or takes it out.
 */
#include "client/effects/fx_overlays.h"

#include "client/effects/clienteffectdispatch.h"
#include "client/entry/engine_interfaces.h"
#include "client/entry/c_baseentity.h"
#include "client/view/cliententitylist.h"
#include "client/view/clientleafsystem.h"
#include "platform/brodel0/profile.h"
#include "platform/engine/engine_client.h"
#include "shared/effects/effect_data.h"

// The query is also the clock: each call ages the glow by a frame, so calling it twice in a frame
// fades it twice as fast.
bool CFadingGlowOverlay::ShouldDraw()
{
	const float dt = g_engineGlobals ? g_engineGlobals->frametime : 0.0f;
	m_flLifetime += dt;
	if (m_flLifetime >= 0.1f)
		return false;
	const float strength = 1.0f - m_flLifetime * 10.0f;
	// The second bound keeps the index inside the four base colours, whatever the sprite count
	// says.
	for (int i = 0; i < m_nSprites && i < 4; ++i)
	{
		// Worked from the base colour, not the current one, or the fade would compound: at 0.05 s
		// the strength is 0.5.
		m_Sprites[i].m_vColor = m_vBaseColors[i] * strength;
		m_Sprites[i].m_flHorzSize += dt * m_flGrowth;
		m_Sprites[i].m_flVertSize += dt * m_flGrowth;
	}
	return true;
}

CImpactOverlay* FX_GunshipImpact(const Vector& origin, const Vector& normal, float r, float g, float b)
{
	QV_PROFILE_BUDGET("FX_GunshipImpact", "Particle/Effect Rendering");
	CImpactOverlay* overlay = new CImpactOverlay;
	overlay->m_vPos = origin + normal;
	overlay->m_nSprites = 1;
	overlay->m_vBaseColors[0] = Vector(r, g, b);
	overlay->m_Sprites[0].m_vColor = overlay->m_vBaseColors[0];
	overlay->m_Sprites[0].m_flHorzSize = 0.01f;
	overlay->m_Sprites[0].m_flVertSize = 0.01f;
	overlay->m_flLifetime = 0.0f;
	return ActivateOwnedGlow(overlay);
}

namespace
{
void GunshipImpactCallback(const CEffectData& data) { FX_GunshipImpact(data.m_vOrigin, Vector(0, 0, 1), 100, 0, 200); }

// Four colours by number; any other number shows nothing.
void CommandPointerCallback(const CEffectData& data)
{
	static const Vector kColours[] = {Vector(1, 0, 0), Vector(0, 0, 1), Vector(0, 1, 0), Vector(1, 1, 0)};
	if (data.m_nColor > 3)
		return;
	const Vector& c = kColours[data.m_nColor];
	FX_GunshipImpact(data.m_vOrigin, Vector(0, 0, 1), c.x, c.y, c.z);
}
} // namespace

QV_CLIENT_EFFECT("GunshipImpact", GunshipImpactCallback);
QV_CLIENT_EFFECT("CommandPointer", CommandPointerCallback);

// --- the envelope effect base ------------------------------------------------------------------------

C_EnvelopeFX::~C_EnvelopeFX() { RemoveRenderable(); }

const QAngle& C_EnvelopeFX::GetRenderAngles()
{
	// Static because the method returns a reference, which must outlive the call.
	static const QAngle zero(0.0f, 0.0f, 0.0f);
	return zero;
}

void C_EnvelopeFX::Update()
{
	if (!m_bActive)
	{
		RemoveRenderable();
		return;
	}
	// The first active update registers the effect; later ones only mark it dirty, so that a moved
	// origin is taken up.
	if (!IsInLeafSystem())
		ClientLeafSystem()->CreateRenderable(this, RENDER_GROUP_TRANSLUCENT);
	else
		ClientLeafSystem()->MarkRenderableDirty(m_hRenderHandle);
}

void C_EnvelopeFX::EffectInit(int entityIndex, int attachment)
{
	m_nEntityIndex = entityIndex;
	m_nAttachment = attachment;
	m_bActive = true;
	m_flTime = 0.0f;
}

// The renderable stays registered until the next Update or the destructor removes it.
void C_EnvelopeFX::EffectShutdown()
{
	m_bActive = false;
	m_flTime = 0.0f;
}

void C_EnvelopeFX::FollowAttachment()
{
	C_BaseEntity* entity = ClientEntityList().GetBaseEntity(m_nEntityIndex);
	if (!entity)
		return;
	QAngle unused;
	Vector at;
	// If the attachment is not found, the last origin stays.
	if (entity->GetAttachment(m_nAttachment, at, unused))
		m_vecRenderOrigin = at;
}

void C_EnvelopeFX::RemoveRenderable()
{
	if (IsInLeafSystem() && ClientLeafSystem())
		ClientLeafSystem()->DestroyRenderable(m_hRenderHandle);
	// Resetting the handle makes a repeated call do nothing, as when the destructor follows an
	// inactive Update.
	m_hRenderHandle = 0xFFFF;
}
