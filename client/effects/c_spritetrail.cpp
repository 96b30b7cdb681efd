/*
 * Samples a sprite's render position into a ring of points and draws them, oldest first, as one
 * strip that ends at the sprite's present position. ClientThink adds points and refits the bounds;
 * DrawModel builds the strip and also retires expired points, so an undrawn trail loses points
 * only when the ring is full. m_nFirstStep and m_nStepCount mark the live part of the ring and
 * change together when a point is dropped. Widths and the fade length are stored divided by
 * m_flSkyboxScale, the texture density multiplied by it, and the setters and SetSkyboxTransform
 * both keep to that.
 */
#include "client/effects/c_spritetrail.h"

#include <algorithm>

#include "client/effects/beamdraw.h"
#include "client/effects/spritemodel.h"
#include "client/entry/client_clock.h"
#include "client/entry/client_util.h"
#include "client/entry/dt_recv.h"
#include "client/entry/engine_interfaces.h"
#include "client/view/clientthinklist.h"
#include "platform/brodel0/profile.h"
#include "platform/engine/engine_client.h"
#include "platform/engine/random.h"

EXTERN_RECV_TABLE(DT_Sprite);

namespace
{
constexpr int kSkyboxEntityFlag = 0x20000;
} // namespace

QV_CLIENT_CLASS_IMPL(C_SpriteTrail, DT_SpriteTrail, CSpriteTrail);
RECV_TABLE_BEGIN(C_SpriteTrail, DT_SpriteTrail)
RecvPropDataTable("baseclass", 0, 0, &REFERENCE_RECV_TABLE(DT_Sprite)), RecvPropFloat(RECV_MEMBER(m_flLifeTime)),
	RecvPropFloat(RECV_MEMBER(m_flStartWidth)), RecvPropFloat(RECV_MEMBER(m_flEndWidth)),
	RecvPropFloat(RECV_MEMBER(m_flStartWidthVariance)), RecvPropFloat(RECV_MEMBER(m_flTextureRes)),
	RecvPropFloat(RECV_MEMBER(m_flMinFadeLength)), RecvPropVector(RECV_MEMBER(m_vecSkyboxOrigin)),
	RecvPropFloat(RECV_MEMBER(m_flSkyboxScale)),
RECV_TABLE_END()

QV_ENTITY_FACTORY(env_spritetrail, C_SpriteTrail);

C_SpriteTrail::C_SpriteTrail() = default;

// The points are already world positions, so the strip must not be rotated with the entity.
const QAngle& C_SpriteTrail::GetRenderAngles()
{
	static const QAngle zero;
	return zero;
}

void C_SpriteTrail::OnPreDataChanged(DataUpdateKind updateType)
{
	C_Sprite::OnPreDataChanged(updateType);
	// Saved before the update overwrites them; OnDataChanged compares against these copies and
	// RescaleForSkybox takes its ratio from them.
	m_vecPrevSkyboxOrigin = m_vecSkyboxOrigin;
	m_flPrevSkyboxScale = m_flSkyboxScale;
}

void C_SpriteTrail::OnDataChanged(DataUpdateKind updateType)
{
	C_Sprite::OnDataChanged(updateType);
	if (updateType == UPDATE_KIND_CREATED)
		SetNextClientThink(CLIENT_THINK_ALWAYS);
	else if (m_flPrevSkyboxScale != m_flSkyboxScale || m_vecPrevSkyboxOrigin != m_vecSkyboxOrigin)
		RescaleForSkybox();
}

void C_SpriteTrail::RescaleForSkybox()
{
	// Guards the division below.
	if (m_flSkyboxScale == 0.0f)
		return;
	// Old scale over new: going from 1 to 16 shrinks the stored variances to a sixteenth.
	const float s = m_flPrevSkyboxScale / m_flSkyboxScale;
	for (int k = 0; k < m_nStepCount; ++k)
	{
		TrailPoint_t& point = m_vecSteps[(m_nFirstStep + k) % MAX_SPRITE_TRAIL_POINTS];
		point.m_vecScreenPos = (point.m_vecScreenPos - m_vecPrevSkyboxOrigin) * s - m_vecSkyboxOrigin;
		point.m_flWidthVariance *= s;
	}
}

// In place of the sprite's: a trail blends no scale or brightness changes.
void C_SpriteTrail::ClientThink()
{
	// Sampling comes first so that the bounds include a point added in this think.
	SamplePosition();
	ComputeBounds();
}

void C_SpriteTrail::SamplePosition()
{
	const float now = ClientCurTime();
	if (now < m_flUpdateTime)
		return;
	// A sixty-fourth of the lifetime, matching the ring's 64 slots: a 2 second trail samples every
	// 0.03125 seconds. It is set before the distance test, so a sprite that has hardly moved also
	// waits a full interval.
	m_flUpdateTime = now + m_flLifeTime * 0.015625f;
	const Vector position = GetRenderOrigin();
	// Squared distance, so a new point needs more than 2 units of movement from the newest one.
	if (m_nStepCount > 0 && Newest()->m_vecScreenPos.DistToSqr(position) <= 4.0f)
		return;
	// Drops the oldest point first; with all 64 slots in use the write index below would land on
	// it while it still counted as live.
	if (m_nStepCount >= MAX_SPRITE_TRAIL_POINTS)
	{
		m_nFirstStep = (m_nFirstStep + 1) % MAX_SPRITE_TRAIL_POINTS;
		--m_nStepCount;
	}
	const TrailPoint_t* previous = m_nStepCount > 0 ? Newest() : nullptr;
	TrailPoint_t& point = m_vecSteps[(m_nFirstStep + m_nStepCount) % MAX_SPRITE_TRAIL_POINTS];
	// The coordinate grows with distance travelled, so the texture does not stretch with speed:
	// 1.5 plus 10 units at 0.05 is 2.0.
	point.m_flTexCoord =
		previous ? previous->m_flTexCoord + previous->m_vecScreenPos.DistTo(position) * m_flTextureRes : 0.0f;
	point.m_vecScreenPos = position;
	point.m_flExpireTime = now + m_flLifeTime;
	point.m_flWidthVariance =
		enginerandom ? enginerandom->RandomFloat(-m_flStartWidthVariance, m_flStartWidthVariance) : 0.0f;
	// Raised last, because Newest() and the slot index above both depend on the old count.
	++m_nStepCount;
}

void C_SpriteTrail::ComputeBounds()
{
	const Vector origin = GetRenderOrigin();
	// Starts as an empty box at the sprite, so a trail without points still has valid bounds. It
	// grows in world space and is made relative to the origin at the end.
	m_vecRenderMins = m_vecRenderMaxs = origin;
	float width = m_flStartWidth;
	// A negative end width means the start width holds along the whole trail, as in DrawModel.
	if (m_flEndWidth >= 0.0f && m_flEndWidth > width)
		width = m_flEndWidth;
	for (int k = 0; k < m_nStepCount; ++k)
	{
		const TrailPoint_t& point = Point(k);
		const float t = (width + point.m_flWidthVariance) * 0.5f;
		for (int i = 0; i < 3; ++i)
		{
			m_vecRenderMins[i] = std::min(m_vecRenderMins[i], point.m_vecScreenPos[i] - t);
			m_vecRenderMaxs[i] = std::max(m_vecRenderMaxs[i], point.m_vecScreenPos[i] + t);
		}
	}
	m_vecRenderMins -= origin;
	m_vecRenderMaxs -= origin;
}

int C_SpriteTrail::DrawModel(int)
{
	QV_PROFILE_BUDGET("CSpriteTrail::DrawModel", "Particle/Effect Rendering");
	if (m_nStepCount == 0)
		return 1;
	if (RenderHandle() == 0xFFFF || !WasInterpolatedThisFrame())
		return 0;
	CClientSpriteModel* record =
		SetupSpriteMaterial(GetModel(), static_cast<float>(static_cast<int>(m_flFrame)), m_nRenderMode);
	if (!record)
		return 0;
	const float now = ClientCurTime();
	CBeamSegDraw segDraw;
	// One more than the stored points, for the head added below.
	segDraw.Start(m_nStepCount + 1, record->GetMaterial());

	const TrailPoint_t& newest = *Newest();
	// A temporary point that is never stored. It joins the last sample to the sprite's present
	// position; otherwise the strip would lag behind between samples. Its full lifetime gives it t
	// = 1.
	TrailPoint_t head;
	head.m_vecScreenPos = GetRenderOrigin();
	head.m_flExpireTime = now + m_flLifeTime;
	head.m_flTexCoord = newest.m_flTexCoord + newest.m_vecScreenPos.DistTo(head.m_vecScreenPos) * m_flTextureRes;
	head.m_flWidthVariance = 0.0f;

	const float brightness = static_cast<float>(GetBlendedBrightness()) / 255.0f;
	const Vector colour(m_clrRender.r / 255.0f, m_clrRender.g / 255.0f, m_clrRender.b / 255.0f);
	// Length still to cover from the old end before the fade-in is over. With a fade length of
	// 100, a point 25 units along has 75 left and f = 0.25; the lower of f and the age value t
	// becomes its alpha, so the oldest point starts at 0.
	float fadeLeft = m_flMinFadeLength;
	const Vector* previous = nullptr;
	for (int k = 0; k <= m_nStepCount; ++k)
	{
		const bool isHead = k == m_nStepCount;
		const TrailPoint_t& point = isHead ? head : Point(k);
		// A zero lifetime would divide by zero.
		const float life = m_flLifeTime != 0.0f ? m_flLifeTime : 1.0f;
		const float t = std::clamp((point.m_flExpireTime - now) / life, 0.0f, 1.0f);
		float a = t;
		if (fadeLeft > 0.0f)
		{
			if (previous)
				fadeLeft -= previous->DistTo(point.m_vecScreenPos);
			if (fadeLeft > 0.0f)
			{
				const float f = (m_flMinFadeLength - fadeLeft) / m_flMinFadeLength;
				if (f < t)
					a = f;
			}
		}
		BeamSegment_t segment;
		segment.m_vPos = point.m_vecScreenPos;
		segment.m_vColor = colour;
		segment.m_flTexCoord = point.m_flTexCoord;
		segment.m_flAlpha = brightness * a;
		// Runs from the end width at t = 0 to the start width at t = 1: with 8 and 2, half-aged
		// points are 5 wide. The variance can push this below zero, hence the clamp.
		float width = m_flEndWidth >= 0.0f ? m_flEndWidth + (m_flStartWidth - m_flEndWidth) * t : m_flStartWidth;
		width += point.m_flWidthVariance;
		segment.m_flWidth = width < 0.0f ? 0.0f : width;
		segDraw.NextSegment(segment);
		previous = &point.m_vecScreenPos;
		if (!isHead && point.m_flExpireTime <= now)
		{
			// Drawn once more at t = 0, then gone; its slot keeps the point until the ring wraps, and
			// the loop steps back so the next point is not skipped.
			m_nFirstStep = (m_nFirstStep + 1) % MAX_SPRITE_TRAIL_POINTS;
			--m_nStepCount;
			--k;
		}
	}
	segDraw.End();
	return 1;
}

void C_SpriteTrail::SetPointLifetime(float seconds) { m_flLifeTime = seconds; }

// Takes world units and stores them in skybox units, so the skybox scale must not be zero.
void C_SpriteTrail::SetHeadWidth(float width) { m_flStartWidth = width / m_flSkyboxScale; }
void C_SpriteTrail::SetTailWidth(float width) { m_flEndWidth = width / m_flSkyboxScale; }
void C_SpriteTrail::SetHeadWidthVariance(float variance) { m_flStartWidthVariance = variance / m_flSkyboxScale; }
void C_SpriteTrail::SetFadeLength(float length) { m_flMinFadeLength = length / m_flSkyboxScale; }
// Multiplied where the widths are divided: it counts per unit, and distances in the skybox are
// smaller by the scale.
void C_SpriteTrail::SetTexelsPerUnit(float texels) { m_flTextureRes = texels * m_flSkyboxScale; }

void C_SpriteTrail::SetSkyboxTransform(const Vector& origin, float scale)
{
	// Undoes the old scale before the new one is stored, then applies the new one. A width stored
	// as 2 at scale 4 is 8 in the world and becomes 0.5 at scale 16.
	m_flStartWidth *= m_flSkyboxScale;
	m_flEndWidth *= m_flSkyboxScale;
	m_flStartWidthVariance *= m_flSkyboxScale;
	m_flMinFadeLength *= m_flSkyboxScale;
	m_flTextureRes /= m_flSkyboxScale;
	m_vecSkyboxOrigin = origin;
	m_flSkyboxScale = scale;
	m_flStartWidth /= m_flSkyboxScale;
	m_flEndWidth /= m_flSkyboxScale;
	m_flStartWidthVariance /= m_flSkyboxScale;
	m_flMinFadeLength /= m_flSkyboxScale;
	m_flTextureRes *= m_flSkyboxScale;
	if (IsInSkybox())
		AddEFlags(kSkyboxEntityFlag);
	else
		RemoveEFlags(kSkyboxEntityFlag);
}

// Scale 1 with a zero origin is the identity transform and counts as being outside the skybox.
bool C_SpriteTrail::IsInSkybox() const
{
	return m_flSkyboxScale != 1.0f || m_vecSkyboxOrigin != Vector(0.0f, 0.0f, 0.0f);
}
