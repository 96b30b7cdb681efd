/*
 * Draws sprite quads and runs the client entity that owns them. A server update, or Spawn for a
 * sprite made on the client, sets the target scale and brightness; ClientThink notices a change
 * and opens a timed blend, which GetBlendedScale and GetBlendedBrightness evaluate on demand.
 * DrawModel gathers those values for DrawSprite, which picks the axes, moves to the attachment
 * point, applies the glow blend and passes the quad on. Animation and expansion share one think
 * slot and m_flLastTime, so starting one replaces the other. A change of m_flSpriteScale has to
 * mark the surrounding bounds dirty, as they are computed from it.
 */
#include "client/effects/c_sprite.h"

#include <algorithm>
#include <cmath>

#include "brodel1/convar/convar.h"
#include "brodel1/math/mathlib.h"
#include "client/animation/c_baseanimating.h"
#include "client/effects/beamdraw.h"
#include "client/effects/spritemodel.h"
#include "client/entry/client_clock.h"
#include "client/entry/client_util.h"
#include "client/entry/dt_recv.h"
#include "client/entry/engine_interfaces.h"
#include "client/view/cliententitylist.h"
#include "client/view/clientthinklist.h"
#include "client/view/viewrender_state.h"
#include "platform/brodel0/dbg.h"
#include "platform/brodel0/profile.h"
#include "platform/engine/engine_client.h"
#include "platform/engine/iclientrender.h"
#include "platform/engine/modelinfo.h"
#include "shared/entity/entity_consts.h"

// At zero DrawSprite returns 0 before it looks at the model; the trail's own DrawModel does not
// consult it.
ConVar r_drawsprites("r_drawsprites", "1", 0x4000);

namespace
{
constexpr int kSpriteModel = 2;
// Compared with the z of a unit vector. Beyond it the direction lies within about one degree of
// straight up or down, where its horizontal part is too short to give a steady right axis.
constexpr float kUpright = 0.999848f;

Vector SpriteNormalized(Vector v)
{
	NormalizeVector(v);
	return v;
}

} // namespace

bool IsViewModelEntity(C_BaseEntity* entity)
{
	// A null entity, or one that is not animating, counts as no view model.
	C_BaseAnimating* animating = entity ? entity->GetBaseAnimating() : nullptr;
	return animating && animating->IsViewModel();
}

namespace
{
bool IsSpriteModel(const model_t* model) { return model && modelinfo && modelinfo->GetModelType(model) == kSpriteModel; }

// Goes through ReceiveSpriteScale instead of writing the member directly, so that a new value also
// marks the surrounding bounds dirty.
void RecvProxy_SpriteScale(const RecvProxyInput* data, void* object, void*)
{
	static_cast<C_Sprite*>(object)->ReceiveSpriteScale(data->m_Value.m_Float);
}
} // namespace

EXTERN_RECV_TABLE(DT_BaseEntity);

QV_CLIENT_CLASS_IMPL(C_Sprite, DT_Sprite, CSprite);
RECV_TABLE_BEGIN(C_Sprite, DT_Sprite)
RecvPropDataTable("baseclass", 0, 0, &REFERENCE_RECV_TABLE(DT_BaseEntity)),
	RecvPropEHandle(RECV_MEMBER(m_hAttachedToEntity), RecvProxy_IntToEHandle), RecvPropInt(RECV_MEMBER(m_nAttachment)),
	RecvPropFloat(RECV_MEMBER(m_flScaleTime)), RecvPropFloat(RECV_MEMBER(m_flSpriteScale), 0, RecvProxy_SpriteScale),
	RecvPropFloat(RECV_MEMBER(m_flSpriteFramerate)), RecvPropFloat(RECV_MEMBER(m_flGlowProxySize)),
	RecvPropFloat(RECV_MEMBER(m_flFrame)), RecvPropFloat(RECV_MEMBER(m_flBrightnessTime)),
	RecvPropInt(RECV_MEMBER(m_nBrightness)), RecvPropInt(RECV_MEMBER(m_bWorldSpaceScale)),
	RECV_TABLE_END()

		QV_ENTITY_FACTORY(env_sprite, C_Sprite);

// --- drawing ------------------------------------------------------------------------------

void C_SpriteRenderer::GetSpriteAxes(int type, const Vector& origin, const QAngle& angles, Vector& forward,
									 Vector& right, Vector& up)
{
	// Type 2 ignores the angles, so a roll would be lost. Type 4 is the same view-facing quad
	// turned by angles.z, which is also where Spawn puts a lone yaw.
	if (type == 2 && angles.z != 0.0f)
		type = 4;
	switch (type)
	{
	case 0:
	{
		const Vector& viewForward = CurrentViewForward();
		// Leaves the axes as the caller set them, which is zero in DrawSprite.
		if (viewForward.z > kUpright || viewForward.z < -kUpright)
			return;
		up = Vector(0.0f, 0.0f, 1.0f);
		// Right is horizontal and perpendicular to the view; forward is then the view flattened to
		// the horizontal. A view along (1, 0, 0) gives right (0, -1, 0) and forward (1, 0, 0).
		right = SpriteNormalized(Vector(viewForward.y, -viewForward.x, 0.0f));
		forward = Vector(-right.y, right.x, 0.0f);
		return;
	}
	case 1:
	{
		const Vector v = SpriteNormalized(origin * -1.0f);
		if (v.z > kUpright || v.z < -kUpright)
			return;
		up = Vector(0.0f, 0.0f, 1.0f);
		right = SpriteNormalized(Vector(v.y, -v.x, 0.0f));
		forward = Vector(-right.y, right.x, 0.0f);
		return;
	}
	case 2:
		forward = CurrentViewForward();
		right = CurrentViewRight();
		up = CurrentViewUp();
		return;
	case 3:
		AnglesToVectors(angles, &forward, &right, &up);
		return;
	case 4:
	{
		// Degrees to radians, then a turn of the view's right and up within the screen plane. At
		// 90 degrees right becomes the view's up, and up becomes the view's right negated.
		const float angle = angles.z * 3.14159265358979f / 180.0f;
		forward = CurrentViewForward();
		right = CurrentViewUp() * std::sin(angle) + CurrentViewRight() * std::cos(angle);
		up = CurrentViewUp() * std::cos(angle) - CurrentViewRight() * std::sin(angle);
		return;
	}
	default:
		Warning("GetSpriteAxes: Bad sprite type %d\n", type);
		return;
	}
}

float C_SpriteRenderer::ComputeGlowFactor(const Vector& origin, int renderMode, int renderFx, int alpha, float* scale)
{
	return GlowBlendWithProxy(origin, 2.0f, renderMode, renderFx, alpha, scale);
}

float C_SpriteRenderer::GlowBlendWithProxy(const Vector& origin, float proxySize, int renderMode, int renderFx,
										   int alpha, float* scale)
{
	PixelVisQueryParams params;
	params.Init(origin, proxySize, true);
	return PixelVis_GlowBlend(params, &m_queryHandle, renderMode, renderFx, alpha, scale);
}

int C_SpriteRenderer::DrawSprite(IClientEntity* entity, const model_t* model, const Vector& origin,
								 const QAngle& angles, float frame, C_BaseEntity* attachedTo, int attachmentIndex,
								 int renderMode, int renderFx, int alpha, int r, int g, int b, float scale)
{
	QV_PROFILE_BUDGET("C_SpriteRenderer::DrawSprite", "Particle/Effect Rendering");
	if (!r_drawsprites.GetInt() || !IsSpriteModel(model))
		return 0;
	CClientSpriteModel* record = SpriteRecordOf(model);
	if (!record)
		return 0;
	// Zero from the start, because GetSpriteAxes may return without writing them.
	Vector forward, right, up;
	GetSpriteAxes(record->ReadOrientation(), origin, angles, forward, right, up);
	Vector effective = origin;
	if (attachedTo)
	{
		// In a reflection the sprite is left out when the entity it hangs on is in render group 3
		// or 4.
		if (CurrentViewID() == VIEW_ID_REFLECTION)
		{
			const int group = attachedTo->ChooseRenderGroup();
			if (group == 3 || group == 4)
				return 0;
		}
		QAngle unused;
		attachedTo->GetAttachment(attachmentIndex, effective, unused);
	}
	if (renderMode != 0)
	{
		// Mode 0 skips this whole block, so neither the renderer's blend nor the colours are
		// touched for it.
		float blend = render ? render->GetBlend() : 1.0f;
		if (renderMode == 3 || renderMode == 9)
		{
			// The call is virtual, so a C_Sprite uses its own proxy size. It can also change scale
			// through the pointer and must therefore come before the quad is drawn. The colours
			// are dimmed along with the blend: red 200 at a blend of 0.5 becomes 100.
			blend *= ComputeGlowFactor(effective, renderMode, renderFx, alpha, &scale);
			r = static_cast<int>(static_cast<float>(r) * blend);
			g = static_cast<int>(static_cast<float>(g) * blend);
			b = static_cast<int>(static_cast<float>(b) * blend);
		}
		// Stored ahead of the zero test, so a sprite that then returns 0 has still set the
		// renderer's blend.
		if (render)
			render->SetBlend(blend);
		if (blend <= 0.0f)
			return 0;
	}
	IClientRenderable* owner = entity ? entity->GetClientRenderable() : nullptr;
	// Clamps before narrowing; a brightness of 300 would otherwise wrap to 44.
	auto byte = [](int v) { return static_cast<unsigned char>(std::clamp(v, 0, 255)); };
	DrawSpriteModel(owner, record, effective, scale, frame, renderMode, byte(r), byte(g), byte(b), byte(alpha),
					forward, right, up);
	return 1;
}

// --- the sprite entity --------------------------------------------------------------------

C_Sprite::C_Sprite()
{
	m_hAttachedToEntity = CHandleBase();
	m_flGlowProxySize = 2.0f;
	// Ready until an interpolation fails: the flames a fire holds, drawn without ever being
	// interpolated, draw.
	m_bReadyToDraw = true;
}

bool C_Sprite::SetModel(const char* name)
{
	if (modelinfo && name)
	{
		const model_t* model = modelinfo->GetModel(modelinfo->GetModelIndex(name));
		if (!model || modelinfo->GetModelType(model) != kSpriteModel)
			Msg("Setting CSprite to non-sprite model %s\n", name);
	}
	return C_BaseEntity::SetModel(name);
}

// Linear from m_flScaleFrom to m_flScaleTo while the blend lasts, then the plain scale. From 1 to
// 3 over 2 seconds, starting at 10, time 11 gives 1 + 2 * 1 / 2 = 2. A blend time of zero skips
// the division and takes the new scale at once.
float C_Sprite::GetBlendedScale()
{
	const float now = ClientCurTime();
	if (m_flScaleTime != 0.0f && now <= m_flScaleBlendStart + m_flScaleTime)
		return m_flScaleFrom + (m_flScaleTo - m_flScaleFrom) * (now - m_flScaleBlendStart) / m_flScaleTime;
	return m_flSpriteScale;
}

// Same scheme as the scale, with the result truncated to an integer: halfway from 0 to 255 is 127.
int C_Sprite::GetBlendedBrightness()
{
	const float now = ClientCurTime();
	if (m_flBrightnessTime != 0.0f && now <= m_flBrightnessBlendStart + m_flBrightnessTime)
		return static_cast<int>(static_cast<float>(m_nBrightnessFrom) +
								static_cast<float>(m_nBrightnessTo - m_nBrightnessFrom) *
									(now - m_flBrightnessBlendStart) / m_flBrightnessTime);
	return m_nBrightness;
}

void C_Sprite::OnDataChanged(DataUpdateKind updateType)
{
	C_BaseEntity::OnDataChanged(updateType);
	SetNextClientThink(CLIENT_THINK_ALWAYS);
	// Both ends start at the received values, so the first ClientThink sees no difference and a
	// new sprite does not blend up from zero.
	if (updateType == UPDATE_KIND_CREATED)
	{
		m_flScaleFrom = m_flScaleTo = m_flSpriteScale;
		m_nBrightnessFrom = m_nBrightnessTo = m_nBrightness;
	}
	UpdateVisibility();
}

void C_Sprite::ClientThink()
{
	const float now = ClientCurTime();
	// The To value remembers the last target seen, so a difference means a new one has arrived.
	// The blend starts at the former target, not at the value reached part way, and its clock
	// starts now, not when the update came in.
	if (m_flSpriteScale != m_flScaleTo)
	{
		m_flScaleFrom = m_flScaleTo;
		m_flScaleTo = m_flSpriteScale;
		m_flScaleBlendStart = now;
	}
	if (m_nBrightness != m_nBrightnessTo)
	{
		m_nBrightnessFrom = m_nBrightnessTo;
		m_nBrightnessTo = m_nBrightness;
		m_flBrightnessBlendStart = now;
	}
}

void C_Sprite::Precache()
{
	if (GetModelName() && GetModelName()[0])
		PrecacheModel(GetModelName());
}

void C_Sprite::Spawn()
{
	CollisionProp()->m_Solid = SHAPE_NONE;
	SetMoveType(MOVETYPE_NONE);
	m_flFrame = 0.0f;
	Precache();
	SetModel(GetModelName());
	CollisionProp()->m_usSolidFlags |= SOLIDF_NOT_SOLID;
	const int frames = modelinfo && GetModel() ? modelinfo->GetModelFrameCount(GetModel()) : 1;
	// Index of the last frame, 0 for a single-frame model. It has to be known before TurnOn below,
	// which decides by it whether to animate.
	m_flMaxFrame = static_cast<float>(frames) - 1.0f;
	AddEffects(EFFECTF_NOSHADOW | 0x40);
	SetNextClientThink(CLIENT_THINK_ALWAYS);
	TurnOn();
	const QAngle& angles = GetLocalAngles();
	// A yaw without a roll is moved into the roll: (0, 45, 0) becomes (0, 0, 45). GetSpriteAxes
	// then turns a type 2 sprite by it.
	if (angles.y != 0.0f && angles.z == 0.0f)
		SetLocalAngles(QAngle(angles.x, 0.0f, angles.y));
	const float scale = std::clamp(m_flSpriteScale, 0.0f, 64.0f);
	// The alpha of the render colour becomes the brightness here, replacing whatever m_nBrightness
	// held.
	m_nBrightness = m_clrRender.a;
	m_flBrightnessTime = 0.0f;
	SetScale(scale, 0.0f);
	// Done after the scale and brightness are final, so that ClientThink does not take the spawn
	// values for a change.
	m_flScaleFrom = m_flScaleTo = m_flSpriteScale;
	m_nBrightnessFrom = m_nBrightnessTo = m_nBrightness;
}

void C_Sprite::SetScale(float scale, float time)
{
	// The time is used by the blend that ClientThink opens later; nothing blends at the moment of
	// this call.
	m_flScaleTime = time;
	if (m_flSpriteScale != scale)
		CollisionProp()->MarkSurroundingBoundsDirty();
	m_flSpriteScale = scale;
}

void C_Sprite::ReceiveSpriteScale(float scale)
{
	if (m_flSpriteScale != scale)
		CollisionProp()->MarkSurroundingBoundsDirty();
	m_flSpriteScale = scale;
}

void C_Sprite::SetBrightness(int brightness, float time)
{
	m_nBrightness = brightness;
	m_flBrightnessTime = time;
}

void C_Sprite::TurnOn()
{
	RemoveEffects(EFFECTF_NODRAW);
	UpdateVisibility();
	// Without a frame rate or enough frames no think is set, and the sprite stays on frame 0.
	if (m_flSpriteFramerate != 0.0f && m_flMaxFrame > 1.0f)
	{
		SetThink(&C_Sprite::AnimateThink);
		SetNextThink(ClientCurTime());
		// Starts the clock now, or the first AnimateThink would count all the time since the last
		// stamp as elapsed.
		m_flLastTime = ClientCurTime();
	}
	m_flFrame = 0.0f;
}

void C_Sprite::TurnOff()
{
	AddEffects(EFFECTF_NODRAW);
	// Drops whichever think is set, so a running expansion stops as well as an animation.
	SetThink(nullptr);
}

void C_Sprite::Animate(float frames)
{
	m_flFrame += frames;
	// Wraps and keeps the remainder: with a last frame of 4, 4.5 becomes 0.5. The test against
	// zero keeps fmod from dividing by zero on a single-frame model.
	if (m_flFrame > m_flMaxFrame && m_flMaxFrame > 0.0f)
		m_flFrame = std::fmod(m_flFrame, m_flMaxFrame);
}

void C_Sprite::AnimateThink()
{
	// Frames to advance are rate times elapsed time: 10 per second over 0.1 seconds is one frame.
	// The stamp is renewed only after it has been used here.
	Animate(m_flSpriteFramerate * (ClientCurTime() - m_flLastTime));
	SetNextThink(ClientCurTime());
	m_flLastTime = ClientCurTime();
}

// A think for a sprite with an end time; AnimateThink re-arms it until m_flDieTime has passed. Set
// that time first, since its default of 0 ends the sprite on the first run after time 0.
void C_Sprite::AnimateUntilDead()
{
	if (ClientCurTime() > m_flDieTime)
	{
		Remove();
		return;
	}
	AnimateThink();
}

// Takes over the think slot, so the frame no longer advances while the sprite expands. The fade
// speed loses its fraction: 99.9 is kept as 99.
void C_Sprite::Expand(float scaleSpeed, float fadeSpeed)
{
	m_flExpandScaleSpeed = scaleSpeed;
	m_nExpandFadeSpeed = static_cast<int>(fadeSpeed);
	SetThink(&C_Sprite::ExpandThink);
	SetNextThink(ClientCurTime());
	m_flLastTime = ClientCurTime();
}

void C_Sprite::ExpandThink()
{
	const float dt = ClientCurTime() - m_flLastTime;
	const float scale = m_flSpriteScale + m_flExpandScaleSpeed * dt;
	if (scale != m_flSpriteScale)
		CollisionProp()->MarkSurroundingBoundsDirty();
	m_flSpriteScale = scale;
	const int fade = static_cast<int>(static_cast<float>(m_nExpandFadeSpeed) * dt);
	// Tested before subtracting because the alpha is a byte: 3 minus 5 would wrap to 254. A sprite
	// that has less alpha left than this step takes is removed and not armed again.
	if (m_clrRender.a < fade)
	{
		m_clrRender.a = 0;
		Remove();
		return;
	}
	m_clrRender.a = static_cast<uint8_t>(m_clrRender.a - fade);
	SetNextThink(ClientCurTime());
	m_flLastTime = ClientCurTime();
}

void C_Sprite::SpriteInit(const char* name, const Vector& origin)
{
	// Name and origin come before Spawn, which precaches and sets the model by that name.
	SetModelName(name);
	SetLocalOrigin(origin);
	Spawn();
}

C_Sprite* C_Sprite::SpriteCreate(const char* name, const Vector& origin, bool animate)
{
	// Null when the factory yields nothing or something other than a C_Sprite.
	C_Sprite* sprite = dynamic_cast<C_Sprite*>(CreateEntityByName("env_sprite"));
	if (!sprite)
		return nullptr;
	sprite->SetModelName(name);
	sprite->SetLocalOrigin(origin);
	sprite->Spawn();
	sprite->CollisionProp()->m_usSolidFlags |= SOLIDF_NOT_SOLID;
	sprite->CollisionProp()->m_vecMins = sprite->CollisionProp()->m_vecMaxs = Vector();
	sprite->SetMoveType(MOVETYPE_NONE);
	// Spawn has already turned the sprite on; this restarts its frame and clock.
	if (animate)
		sprite->TurnOn();
	return sprite;
}

float C_Sprite::ComputeGlowFactor(const Vector& origin, int renderMode, int renderFx, int alpha, float* scale)
{
	return GlowBlendWithProxy(origin, m_flGlowProxySize, renderMode, renderFx, alpha, scale);
}

C_BaseEntity* C_Sprite::AttachedEntity() const
{
	return m_hAttachedToEntity.IsValid() ? g_EntityList.GetBaseEntityFromHandle(m_hAttachedToEntity) : nullptr;
}

// Uses the target scale, not the blended one, so the box changes only when that scale is marked
// dirty. The larger side makes a cube that does not depend on orientation: scale 0.5 on a 64 by
// 128 sprite gives 0.25 * 128 = 32 each way.
bool C_Sprite::ComputeSurroundingBox(Vector* mins, Vector* maxs)
{
	float half = m_flSpriteScale * 0.5f;
	if (!m_bWorldSpaceScale && modelinfo)
		half *= static_cast<float>(
			std::max(modelinfo->GetModelSpriteWidth(GetModel()), modelinfo->GetModelSpriteHeight(GetModel())));
	const Vector extent(half, half, half);
	*mins = GetAbsOrigin() - extent;
	*maxs = GetAbsOrigin() + extent;
	return true;
}

// Relative to the origin and following the blended scale, unlike the surrounding box, which is in
// world space.
void C_Sprite::GetRenderBounds(Vector& mins, Vector& maxs)
{
	float half = GetBlendedScale() * 0.5f;
	if (!m_bWorldSpaceScale)
		if (CClientSpriteModel* record = SpriteRecordOf(GetModel()))
			half *= static_cast<float>(std::max(record->GetWidth(), record->GetHeight()));
	maxs = Vector(half, half, half);
	mins = maxs * -1.0f;
}

const Vector& C_Sprite::GetRenderOrigin()
{
	// One static shared by every sprite: the next call overwrites it, so copy the result to keep
	// it.
	static Vector origin;
	origin = GetAbsOrigin();
	if (C_BaseEntity* attached = AttachedEntity())
	{
		QAngle unused;
		attached->GetAttachment(m_nAttachment, origin, unused);
	}
	return origin;
}

int C_Sprite::DrawModel(int)
{
	QV_PROFILE_BUDGET("CSprite::DrawModel", "Particle/Effect Rendering");
	if (RenderHandle() == 0xFFFF || !WasInterpolatedThisFrame())
		return 0;
	if (IsRenderingSaveGameScreenshot())
		if (C_BaseEntity* parent = GetMoveParent(); parent && IsViewModelEntity(parent))
			return 0;
	if (!IsSpriteModel(GetModel()))
		return 0;
	float scale = GetBlendedScale();
	if (m_bWorldSpaceScale)
		if (CClientSpriteModel* record = SpriteRecordOf(GetModel()))
		{
			// A world-space scale is in units, whereas the other kind is a factor on the sprite's
			// size. Dividing by the smaller side turns one into the other: 32 units on a 64 by 128
			// sprite is 0.5.
			const int smaller = std::min(record->GetWidth(), record->GetHeight());
			if (smaller > 0)
				scale /= static_cast<float>(smaller);
		}
	const Vector& origin = GetAbsOrigin();
	const QAngle& angles = GetAbsAngles();
	// The origin passed is the entity's own; DrawSprite replaces it with the attachment point when
	// there is an attached entity.
	return DrawSprite(this, GetModel(), origin, angles, m_flFrame, AttachedEntity(), m_nAttachment,
					  m_nRenderMode, m_nRenderFX, GetBlendedBrightness(), m_clrRender.r, m_clrRender.g,
					  m_clrRender.b, scale);
}
