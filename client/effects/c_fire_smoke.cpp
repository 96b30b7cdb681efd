/*
 * Draws fires built from sprites and smoke, and the burning of an entity. C_FireSmoke owns a group
 * of flame sprites: every frame it blends its scale, animates and places them, and emits smoke
 * while its flag allows. C_EntityFlame either scatters C_FireSmoke fires over the hitboxes of an
 * animated entity and moves them with the bones, or trails flamelet particles behind anything
 * else. It reaches its fires through handles and drives their growth and dying by writing their
 * blend fields, which BlendScale turns into the current scale.
 */
#include "client/effects/c_fire_smoke.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "brodel1/math/collision.h"
#include "brodel1/math/mathlib.h"
#include "brodel1/studio/studio.h"
#include "client/animation/c_baseanimating.h"
#include "client/effects/c_baseparticleentity.h"
#include "client/effects/c_recipientfilter.h"
#include "client/effects/particles_litsmoke.h"
#include "client/entry/c_tracefilters.h"
#include "client/entry/client_clock.h"
#include "client/entry/dt_recv.h"
#include "client/entry/engine_interfaces.h"
#include "client/view/clientthinklist.h"
#include "client/view/clienteffectprecachesystem.h"
#include "client/view/clientleafsystem.h"
#include "platform/engine/engine_client.h"
#include "platform/engine/enginetrace.h"
#include "platform/engine/modelinfo.h"
#include "shared/entity/entity_consts.h"
#include "shared/physics/contents.h"

CLIENTEFFECT_GROUP(SmokeStackMaterials, "particle/SmokeStack", "particle/fire", "sprites/flamelet1",
				   "sprites/flamelet2", "sprites/flamelet3", "sprites/flamelet4", "sprites/flamelet5", "sprites/fire1")

namespace
{
constexpr int kRenderWorldGlow = 7;
constexpr int kFlameEffects = 0x50;
// TraceCeiling judges the hit as a fraction of this length, so its limit of 0.5 stands for 92
// units.
constexpr float kCeilingTrace = 184.0f;
constexpr float kTinyScale = 0.000001f;
} // namespace

// Never below 1, even without a model, so a random frame from 0 to count - 1 has a valid range.
int FlameModelFrameCount(int modelIndex)
{
	const model_t* model = modelinfo ? modelinfo->GetModel(modelIndex) : nullptr;
	return model ? std::max(modelinfo->GetModelFrameCount(model), 1) : 1;
}

// A time of -1 means no blend: both ends are put a second in the past, so BlendedFlameScale
// returns the end scale at once.
void StartFlameScaleBlend(float seconds, float now, float& startTime, float& endTime)
{
	if (seconds != -1.0f)
	{
		startTime = now;
		endTime = now + seconds;
	}
	else
		startTime = endTime = now - 1.0f;
}

// Linear between the two times and held at endScale afterwards. From 0 at time 10 to 0.48 at time
// 12, the scale at time 11 is 0.24.
float BlendedFlameScale(float startScale, float endScale, float startTime, float endTime, float now)
{
	if (now > endTime)
		return endScale;
	const float span = endTime - startTime;
	// A blend of no length is over at once rather than a division by nothing.
	const float d = span > 0.0f ? 1.0f - (endTime - now) / span : 1.0f;
	return startScale + d * (endScale - startScale);
}

void AnimateFlameSprite(C_Sprite& sprite, float frameTime)
{
	const float frames = static_cast<float>(FlameModelFrameCount(sprite.GetModelIndex()));
	sprite.m_flFrame += frameTime * sprite.m_flSpriteFramerate;
	// Dropping the whole part restarts the loop at frame 0 and keeps the fraction, so the speed
	// stays even. With 5 frames, 5.3 becomes 0.3.
	if (sprite.m_flFrame >= frames)
		sprite.m_flFrame -= std::floor(sprite.m_flFrame);
}

EXTERN_RECV_TABLE(DT_BaseEntity);

QV_CLIENT_CLASS_IMPL(C_FireSmoke, DT_FireSmoke, CFireSmoke);
RECV_TABLE_BEGIN(C_FireSmoke, DT_FireSmoke)
RecvPropDataTable("baseclass", 0, 0, &REFERENCE_RECV_TABLE(DT_BaseEntity)), RecvPropFloat(RECV_MEMBER(m_flStartScale)),
	RecvPropFloat(RECV_MEMBER(m_flScale), 0, RecvProxy_FlameScale<C_FireSmoke>),
	RecvPropFloat(RECV_MEMBER(m_flScaleTime), 0, RecvProxy_FlameScaleTime<C_FireSmoke>), RecvPropInt(RECV_MEMBER(m_nFlags)),
	RecvPropInt(RECV_MEMBER(m_nFlameModelIndex)),
RECV_TABLE_END()

C_FireSmoke::C_FireSmoke() { m_flFlameSpread = 64.0f; }

C_FireSmoke::~C_FireSmoke() = default;

// A new target starts the blend from the scale now shown, so the fire does not jump. Receiving the
// same target again leaves the blend alone: a fire at 0.3 on its way to 0.5 keeps its start when
// 0.5 comes again, but sets out from 0.3 when 0.8 comes.
void C_FireSmoke::ReceiveScale(float scale)
{
	if (scale != m_flScale && scale != m_flBlendEndScale)
	{
		m_flBlendEndScale = scale;
		m_flBlendStartScale = m_flCurrentScale;
	}
	m_flScale = scale;
}

// The blend is timed from the client's clock at the moment of receipt.
void C_FireSmoke::ReceiveScaleTime(float seconds)
{
	StartFlameScaleBlend(seconds, ClientCurTime(), m_flBlendStartTime, m_flBlendEndTime);
	m_flScaleTime = seconds;
}

void C_FireSmoke::OnDataChanged(DataUpdateKind updateType)
{
	C_BaseEntity::OnDataChanged(updateType);
	if (m_pSmokeEmitter.IsValid())
		m_pSmokeEmitter->SetSortOrigin(GetAbsOrigin());
	if (updateType == UPDATE_KIND_CREATED)
		StartFire();
}

// Reads the flags, the model index and the start scale, so these must be set before the call.
void C_FireSmoke::StartFire()
{
	m_flSmokeSpawnInterval = 0.5f;
	m_flTimeUntilNextParticle = 0.0f;
	const int frames = FlameModelFrameCount(m_nFlameModelIndex);
	for (int i = 0; i < NUM_CHILD_FLAMES; ++i)
	{
		C_FireSprite& flame = m_FlameSprites[i];
		flame.AddToLeafSystem(RENDER_GROUP_TRANSLUCENT);
		const float yaw = Helper_RandomFloat(0.0f, 360.0f) * static_cast<float>(M_PI) / 180.0f;
		// A level unit vector, along which PlaceFlames pushes the flame away from the centre.
		flame.m_vecFlameDir = Vector(std::cos(yaw), std::sin(yaw), 0.0f);
		flame.SetModelIndex(m_nFlameModelIndex);
		flame.SetLocalOrigin(GetLocalOrigin());
		// Random first frames and rates keep the flames from flickering in step.
		flame.m_flFrame = static_cast<float>(Helper_RandomInt(0, frames - 1));
		flame.m_flSpriteFramerate = static_cast<float>(Helper_RandomInt(15, 30));
		flame.SetScale(m_flStartScale);
		flame.m_nRenderMode = kRenderWorldGlow;
		flame.m_nRenderFX = 0;
		flame.SetRenderColor(255, 255, 255, 255);
		flame.SetBrightness(255);
		// The first flame is the full-sized one in the middle; the others vary between half and
		// full size.
		m_FlameSizeFactors[i] = i == 0 ? 1.0f : Helper_RandomFloat(0.5f, 1.0f);
	}
	if (m_nFlags & FIRE_FLAG_SMOKE)
	{
		auto* smoke = new CLitSmokeEmitter("C_FireSmoke::m_pSmokeEmitter");
		smoke->SetDynamicallyAllocated(true);
		m_pSmokeEmitter = smoke;
		smoke->Init("particle/SmokeStack", GetAbsOrigin());
	}
}

// Starts a fire the client made itself. On false the fire is not set up as a client entity, and
// the caller has to release it, as CreateHitboxFires does.
bool C_FireSmoke::StartLocalFire()
{
	StartFire();
	if (!InitializeAsClientEntity(nullptr, ChooseRenderGroup()))
		return false;
	AddEffects(kFlameEffects);
	UpdateVisibility();
	return true;
}

// Only an owner with an alpha of 0 hides the fire; a fire without an owner is drawn.
bool C_FireSmoke::ShouldDraw()
{
	C_BaseEntity* owner = ClientEntityFromHandle(m_hOwnerEntity);
	return !(owner && owner->GetRenderColor().a == 0);
}

bool C_FireSmoke::Simulate()
{
	C_BaseEntity::Simulate();
	FrameUpdate();
	return true;
}

void C_FireSmoke::FrameUpdate()
{
	if (!ShouldDraw())
	{
		for (C_FireSprite& flame : m_FlameSprites)
		{
			flame.SetRenderColor(0, 0, 0, flame.GetRenderColor().a);
			flame.SetBrightness(0);
		}
		// A fire once hidden never smokes again.
		m_nFlags &= ~FIRE_FLAG_SMOKE;
	}
	// UpdateFire comes first so that ShowFlames tests the sizes set in this frame. Without the
	// burning flag the flames are neither scaled nor moved.
	if (m_nFlags & FIRE_FLAG_BURNING)
	{
		UpdateFire();
		ShowFlames();
	}
}

void C_FireSmoke::ShowFlames()
{
	for (C_FireSprite& flame : m_FlameSprites)
	{
		// Flames held at the tiny minimum scale stay below this limit and are passed over.
		if (flame.m_flSpriteScale > 0.001f)
		{
			flame.AddEffects(kFlameEffects);
			flame.SetRenderColor(255, 255, 255, flame.GetRenderColor().a);
			flame.SetBrightness(255);
			flame.UpdateVisibility();
		}
	}
}

void C_FireSmoke::UpdateFire()
{
	// Done before the flag is tested for emission below, because a low ceiling clears it.
	if ((m_nFlags & FIRE_FLAG_SMOKE) && !m_bCeilingTraced)
		TraceCeiling();
	if (m_pSmokeEmitter.IsValid())
		m_pSmokeEmitter->SetSortOrigin(GetAbsOrigin());
	BlendScale();
	AnimateFlames();
	PlaceFlames();
	if (m_nFlags & FIRE_FLAG_SMOKE)
		RunEmissionTimer(ClientFrameTime(), m_flTimeUntilNextParticle, m_flSmokeSpawnInterval,
						 [this](float)
						 {
							 EmitSmoke();
							 return true;
						 });
}

void C_FireSmoke::BlendScale()
{
	// Settled fires skip the blend. Anyone starting a new one must leave the current scale
	// different from the end scale.
	if (m_flCurrentScale == m_flBlendEndScale)
		return;
	m_flCurrentScale = m_flStartScale =
		BlendedFlameScale(m_flBlendStartScale, m_flBlendEndScale, m_flBlendStartTime, m_flBlendEndTime, ClientCurTime());
}

void C_FireSmoke::AnimateFlames()
{
	for (C_FireSprite& flame : m_FlameSprites)
		AnimateFlameSprite(flame, ClientFrameTime());
}

void C_FireSmoke::PlaceFlames()
{
	for (int i = 0; i < NUM_CHILD_FLAMES; ++i)
	{
		C_FireSprite& flame = m_FlameSprites[i];
		float scale = m_FlameSizeFactors[i] * m_flCurrentScale;
		// A living flame keeps a tiny positive scale; a dying one may shrink past it.
		if (scale < kTinyScale && !m_bDying)
			scale = kTinyScale;
		Vector position = GetAbsOrigin();
		// The lift uses the sprite's scale as it stands before SetScale below. At a scale of 0.5
		// the flame is raised by 64 units.
		position.z += 128.0f * flame.m_flSpriteScale;
		flame.SetScale(scale);
		// The first flame stays in the centre. Another with a spread of 64 and a scale of 0.25
		// stands 16 units out.
		if (i != 0)
			position += flame.m_vecFlameDir * m_flFlameSpread * scale;
		flame.SetLocalOrigin(position);
	}
}

void C_FireSmoke::TraceCeiling()
{
	// Set before anything can return, so the trace is tried once in the fire's life.
	m_bCeilingTraced = true;
	m_flSmokeLifeFactor = 1.0f;
	if (!enginetrace)
		return;
	const Vector start = GetAbsOrigin();
	Ray ray;
	ray.Init(start, start + Vector(0.0f, 0.0f, kCeilingTrace));
	CTraceFilterSimple filter(this, 0);
	TraceResult trace;
	enginetrace->TraceRay(ray, HITS_SOLID_BRUSHONLY, &filter, &trace);
	// A ceiling closer than 92 units stops the smoke altogether. One at 138 units gives a fraction
	// of 0.75 and a life factor of 0.375, so the smoke lasts about 0.56 to 0.75 seconds instead of
	// 1.5 to 2. An open sky leaves the factor at 1.
	if (trace.fraction < 0.5f)
		m_nFlags &= ~FIRE_FLAG_SMOKE;
	else if (trace.fraction < 1.0f)
	{
		m_vecCeilingNormal = trace.plane.normal;
		m_flCeilingDist = trace.plane.dist;
		m_flSmokeLifeFactor = trace.fraction * 0.5f;
		m_nFlags |= FIRE_FLAG_CEILING;
	}
}

void C_FireSmoke::EmitSmoke()
{
	if (!m_pSmokeEmitter.IsValid())
		return;
	const float s = m_flCurrentScale;
	// The spread grows with the fire, but 100 units of the height are fixed. At a scale of 0.5 the
	// smoke begins 112 to 120 units above the origin.
	const Vector offset{Helper_RandomFloat(-32.0f * s, 32.0f * s), Helper_RandomFloat(-32.0f * s, 32.0f * s),
						Helper_RandomFloat(-8.0f * s, 8.0f * s) + 32.0f * s + 100.0f};
	m_pSmokeEmitter->SetDirectionalLight(GetAbsOrigin(), Vector(1.0f, 0.5f, 0.2f), 2500.0f);
	LitSmokeParticle* p = m_pSmokeEmitter->AddLitSmokeParticle(GetAbsOrigin() + offset);
	if (!p)
		return;
	p->m_flLifetime = 0.0f;
	p->m_flDieTime = Helper_RandomFloat(1.5f * m_flSmokeLifeFactor, 2.0f * m_flSmokeLifeFactor);
	p->m_vecVelocity =
		Vector{Helper_RandomFloat(-16.0f, 16.0f), Helper_RandomFloat(-16.0f, 16.0f), Helper_RandomFloat(2.0f, 92.0f)};
	const auto grey = static_cast<unsigned char>(Helper_RandomInt(8, 64));
	p->m_uchColor[0] = p->m_uchColor[1] = p->m_uchColor[2] = grey;
	p->m_uchAlpha = static_cast<unsigned char>(Helper_RandomInt(128, 255));
	p->m_uchStartSize = static_cast<unsigned char>(Helper_RandomFloat(32.0f, 48.0f));
	// The start size is at most 48, so three times that is 144 and still fits a byte.
	p->m_uchEndSize = static_cast<unsigned char>(p->m_uchStartSize * 3);
}

// --- the entity flame ---------------------------------------------------------------------------

QV_CLIENT_CLASS_IMPL(C_EntityFlame, DT_EntityFlame, CEntityFlame);
RECV_TABLE_BEGIN(C_EntityFlame, DT_EntityFlame)
RecvPropDataTable("baseclass", 0, 0, &REFERENCE_RECV_TABLE(DT_BaseEntity)), RecvPropFloat(RECV_MEMBER(m_flSize)),
	RecvPropEHandle(RECV_MEMBER(m_hEntAttached), RecvProxy_IntToEHandle), RecvPropInt(RECV_MEMBER(m_bUseHitboxes)),
RECV_TABLE_END()

int CompareHitboxVolumes(float volumeA, float volumeB)
{
	// Negative puts the first volume ahead, which takes a lead of more than 50.
	if (volumeA > volumeB + 50.0f)
		return -1;
	// A smaller lead counts as behind: 1000 against 980 gives 1. Zero is left for a lead of
	// exactly 50.
	if (volumeA < volumeB + 50.0f)
		return 1;
	return 0;
}

namespace
{
float HitboxVolume(const StudioBBox* box)
{
	const Vector size = StudioHitbox_Maxs(box) - StudioHitbox_Mins(box);
	return size.x * size.y * size.z;
}

struct HitboxOrder
{
	int index;
	float volume;
};

// An insertion sort: the comparison is not a strict order (it leans on 50 and may toss a coin),
// so a library sort could read past the list; this one only ever swaps neighbours.
void SortByVolume(HitboxOrder* order, int count)
{
	for (int i = 1; i < count; ++i)
		for (int j = i; j > 0; --j)
		{
			// The later entry moves forward on a negative result, so large hitboxes travel to the
			// front. 2000 behind 100 swaps, while 120 behind 100 stays.
			int c = CompareHitboxVolumes(order[j].volume, order[j - 1].volume);
			if (c == 0)
				c = Helper_RandomInt(0, 1) ? -1 : 1;
			if (c >= 0)
				break;
			std::swap(order[j], order[j - 1]);
		}
}
} // namespace

C_EntityFlame::C_EntityFlame() { m_flSize = 4.0f; }

// Covers destruction without UpdateOnRemove. After it, the handles are already empty and this does
// nothing more.
C_EntityFlame::~C_EntityFlame() { DestroyHitboxFires(); }

C_BaseEntity* C_EntityFlame::AttachedEntity() const { return ClientEntityFromHandle(m_hEntAttached); }

// Null when the fire is gone or the handle is empty, so callers must check. Handles are kept
// because a fire can be removed without this flame being told.
C_FireSmoke* C_EntityFlame::HitboxFire(int i) const
{
	return dynamic_cast<C_FireSmoke*>(ClientEntityFromHandle(m_HitboxFires[i]));
}

// Chooses the way of burning once, on creation. Without an attached entity at that moment neither
// kind of flame is set up.
void C_EntityFlame::OnDataChanged(DataUpdateKind updateType)
{
	C_BaseEntity::OnDataChanged(updateType);
	if (updateType != UPDATE_KIND_CREATED)
		return;
	C_BaseEntity* attached = AttachedEntity();
	if (!attached)
		return;
	if (m_bUseHitboxes && attached->GetBaseAnimating())
	{
		CreateHitboxFires();
		return;
	}
	m_vecPrevOrigin = GetRenderOrigin();
	m_flFlameInterval = 1.0f / 60.0f;
	m_flFlameAccumulated = 0.0f;
	m_pFlameEmitter = CSimpleEmitter::Create("C_EntityFlame::Create");
	for (int i = 0; i < NUM_FLAMELETS; ++i)
	{
		char name[32];
		// The material names count from 1, the array from 0.
		std::snprintf(name, sizeof(name), "sprites/flamelet%d", i + 1);
		m_hFlameMaterials[i] = m_pFlameEmitter->GetPMaterial(name);
	}
	m_pFlameEmitter->SetSortOrigin(GetAbsOrigin());
}

bool C_EntityFlame::Simulate()
{
	C_BaseEntity::Simulate();
	FrameUpdate();
	return true;
}

void C_EntityFlame::FrameUpdate()
{
	// A frame in which no time passes adds no particles and leaves the previous origin as it was.
	if (ClientFrameTime() == 0.0f)
		return;
	if (m_bHitboxFires)
		MoveHitboxFires();
	else if (m_pFlameEmitter.IsValid())
	{
		m_pFlameEmitter->SetSortOrigin(GetAbsOrigin());
		Vector delta = GetAbsOrigin() - m_vecPrevOrigin;
		// Leaves delta as a direction and returns the distance moved since the last frame.
		const float length = NormalizeVector(delta);
		const float spacing = m_flSize * 0.5f;
		// A flame of no size would ask for endless particles; it gets the cap.
		const int count = spacing > 0.0f ? std::clamp(static_cast<int>(length / spacing), 1, 8) : 8;
		const float step = length / static_cast<float>(count);
		const int lowSize = static_cast<int>(m_flSize * 0.25f);
		const int highSize = static_cast<int>(m_flSize * 0.5f);
		// Starting at 1 skips the previous origin, where the last frame ended, and makes the final
		// particle land on the current one.
		for (int i = 1; i <= count; ++i)
		{
			const Vector at = m_vecPrevOrigin + delta * (step * static_cast<float>(i));
			PMaterialHandle material = m_hFlameMaterials[Helper_RandomInt(0, NUM_FLAMELETS - 1)];
			SimpleParticle* p = static_cast<SimpleParticle*>(
				m_pFlameEmitter->AddParticle(sizeof(SimpleParticle), material, at));
			// Once one particle is refused, the rest of this frame's are given up.
			if (!p)
				break;
			p->m_flLifetime = 0.0f;
			p->m_flDieTime = 0.4f;
			p->m_flRoll = static_cast<float>(Helper_RandomInt(0, 360));
			p->m_flRollDelta = Helper_RandomFloat(-2.0f, 2.0f);
			// The limits are put in order because a negative size would swap them; the clamp below
			// then turns the result into 0.
			const int size = Helper_RandomInt(std::min(lowSize, highSize), std::max(lowSize, highSize));
			p->m_uchStartSize = static_cast<unsigned char>(std::clamp(size, 0, 255));
			p->m_uchEndSize = static_cast<unsigned char>(std::clamp(size * 2, 0, 255));
			p->m_uchStartAlpha = 255;
			p->m_uchEndAlpha = 0;
			p->m_uchColor[0] = p->m_uchColor[1] = p->m_uchColor[2] = 255;
			p->m_iFlags = 0;
			Vector velocity{Helper_RandomFloat(-1.0f, 1.0f), Helper_RandomFloat(-1.0f, 1.0f),
							Helper_RandomFloat(0.5f, 1.0f)};
			velocity *= static_cast<float>(Helper_RandomInt(4, 32));
			// Replaces the scaled rise, so a flame climbs at 32 to 64 however small its sideways
			// speed is.
			velocity.z = static_cast<float>(Helper_RandomInt(32, 64));
			p->m_vecVelocity = velocity;
		}
	}
	m_vecPrevOrigin = GetRenderOrigin();
}

// On false, world is left untouched. CreateHitboxFires relies on this by filling it with the
// entity's origin first.
bool C_EntityFlame::HitboxPointToWorld(C_BaseAnimating* animating, int i, const Vector& local, Vector& world)
{
	const StudioHitboxSet* set = animating->GetCurrentHitboxSet();
	if (!set || m_HitboxIndices[i] < 0 || m_HitboxIndices[i] >= StudioHitboxSet_Count(set))
		return false;
	Matrix3x4 bone;
	if (!animating->GetCachedBoneMatrix(StudioHitbox_Bone(StudioHitboxSet_Hitbox(set, m_HitboxIndices[i])), bone))
		return false;
	MatrixTransformPoint(local, bone, world);
	return true;
}

// Returns false before making any fire when there is no model or no hitbox. It doesn't release
// earlier fires, so MoveHitboxFires destroys them before calling it again.
bool C_EntityFlame::CreateHitboxFires()
{
	C_BaseEntity* attached = AttachedEntity();
	C_BaseAnimating* animating = attached ? attached->GetBaseAnimating() : nullptr;
	if (!animating || !animating->GetModel() || !animating->GetModelPtr())
		return false;
	const StudioHitboxSet* set = animating->GetCurrentHitboxSet();
	const int count = set ? StudioHitboxSet_Count(set) : 0;
	if (count <= 0)
		return false;
	// Remembered so that MoveHitboxFires notices a change of model, which makes the stored hitbox
	// indices meaningless.
	m_hAttachedModel = animating->GetModel();
	HitboxOrder order[NUM_HITBOX_FIRES];
	int ordered = 0;
	// Only the five largest are taken in order: sort what is there and keep the front.
	std::vector<HitboxOrder> all(static_cast<size_t>(count));
	for (int i = 0; i < count; ++i)
		all[static_cast<size_t>(i)] = {i, HitboxVolume(StudioHitboxSet_Hitbox(set, i))};
	SortByVolume(all.data(), count);
	for (int i = 0; i < std::min(count, 5); ++i)
		order[ordered++] = all[static_cast<size_t>(i)];
	const float now = ClientCurTime();
	for (int i = 0; i < NUM_HITBOX_FIRES; ++i)
	{
		// The first slots take the largest hitboxes, the rest a random one that may repeat. With 3
		// hitboxes, slots 0 to 2 cover them all and later slots share them.
		const int hitbox = i < ordered ? order[i].index : Helper_RandomInt(0, count - 1);
		const StudioBBox* box = StudioHitboxSet_Hitbox(set, hitbox);
		// Must be stored before HitboxPointToWorld, which looks up the hitbox through this slot.
		m_HitboxIndices[i] = hitbox;
		const Vector mins = StudioHitbox_Mins(box);
		const Vector maxs = StudioHitbox_Maxs(box);
		// A random point inside the box, in the bone's space. It is kept, so the fire stays on the
		// same spot of the body.
		m_vecHitboxOffsets[i] = Vector{Helper_RandomFloat(mins.x, maxs.x), Helper_RandomFloat(mins.y, maxs.y),
									   Helper_RandomFloat(mins.z, maxs.z)};
		auto* fire = new C_FireSmoke;
		Vector at = animating->GetAbsOrigin();
		HitboxPointToWorld(animating, i, m_vecHitboxOffsets[i], at);
		fire->SetLocalOrigin(at);
		fire->m_nFlags = FIRE_FLAG_BURNING;
		fire->m_nFlameModelIndex = modelinfo ? modelinfo->GetModelIndex("sprites/fire1.vmt") : -1;
		fire->m_flStartScale = 0.0f;
		fire->m_flScale = 0.0f;
		fire->m_flScaleTime = 1.5f;
		fire->m_flCurrentScale = 0.1f;
		fire->m_flFlameSpread = 20.0f;
		fire->m_flBlendStartScale = 0.0f;
		// The clamp keeps the final scale between 0.12 and 0.48, whatever the hitbox. A volume of
		// 2500 gives 0.3.
		fire->m_flBlendEndScale = std::clamp(HitboxVolume(box), 1000.0f, 4000.0f) * 0.00012f;
		fire->m_flBlendStartTime = now;
		fire->m_flBlendEndTime = now + 2.0f;
		// The fire hides when the burning entity turns fully transparent.
		fire->m_hOwnerEntity = animating->GetRefEHandle();
		// One failed fire leaves an empty handle in its slot, which the loops over the fires skip.
		if (!fire->StartLocalFire())
		{
			fire->Release();
			m_HitboxFires[i] = CHandleBase();
			continue;
		}
		m_HitboxFires[i] = fire->GetRefEHandle();
	}
	m_bHitboxFires = true;
	return true;
}

void C_EntityFlame::MoveHitboxFires()
{
	C_BaseEntity* attached = AttachedEntity();
	C_BaseAnimating* animating = attached ? attached->GetBaseAnimating() : nullptr;
	if (!animating)
		return;
	if (animating->GetModel() != m_hAttachedModel)
	{
		// Clears m_bHitboxFires as well. If no new fires can be made, the flag stays false and
		// FrameUpdate stops coming here.
		DestroyHitboxFires();
		if (!CreateHitboxFires())
			return;
	}
	std::vector<Matrix3x4> bones(STUDIO_MAX_BONES);
	if (!animating->SetupBones(bones.data(), STUDIO_MAX_BONES, 0x7FF00, ClientCurTime()))
		return;
	const StudioHitboxSet* set = animating->GetCurrentHitboxSet();
	const int count = set ? StudioHitboxSet_Count(set) : 0;
	for (int i = 0; i < NUM_HITBOX_FIRES; ++i)
	{
		C_FireSmoke* fire = HitboxFire(i);
		// The index is checked again because the hitbox set in use may have fewer boxes than the
		// one the fires were made from.
		if (!fire || m_HitboxIndices[i] < 0 || m_HitboxIndices[i] >= count)
			continue;
		const int bone = StudioHitbox_Bone(StudioHitboxSet_Hitbox(set, m_HitboxIndices[i]));
		if (bone < 0 || bone >= STUDIO_MAX_BONES)
			continue;
		Vector at;
		MatrixTransformPoint(m_vecHitboxOffsets[i], bones[static_cast<size_t>(bone)], at);
		fire->SetLocalOrigin(at);
	}
}

// Empties the handles too, so calling it again is harmless.
void C_EntityFlame::DestroyHitboxFires()
{
	for (int i = 0; i < NUM_HITBOX_FIRES; ++i)
	{
		if (C_FireSmoke* fire = HitboxFire(i))
			fire->Release();
		m_HitboxFires[i] = CHandleBase();
	}
	m_bHitboxFires = false;
}

// Only schedules a think; ClientThink does the dying and the cleanup.
void C_EntityFlame::StopBurning() { SetNextClientThink(ClientCurTime()); }

// The first pass starts the dying of the fires, and further passes every 0.1 seconds wait for the
// end of the two-second blend. As they all start in one pass, they share an end time, and the
// first one found finished ends the whole flame.
void C_EntityFlame::ClientThink()
{
	const float now = ClientCurTime();
	for (int i = 0; i < NUM_HITBOX_FIRES; ++i)
	{
		C_FireSmoke* fire = HitboxFire(i);
		if (!fire)
			continue;
		if (!fire->m_bDying)
		{
			// Shrinks from the size the fire was growing towards, even if it had not reached it.
			fire->m_flBlendStartScale = fire->m_flBlendEndScale;
			fire->m_flBlendEndScale = 0.00001f;
			fire->m_flBlendStartTime = now;
			fire->m_flBlendEndTime = now + 2.0f;
			// Differs from the end scale on purpose, or BlendScale would take the fire for settled
			// and skip the blend.
			fire->m_flCurrentScale = -1.0f;
			fire->m_bDying = true;
		}
		if (fire->m_bDying && now >= fire->m_flBlendEndTime)
		{
			// The last flame is out: the burning ends and the flame goes.
			if (C_BaseEntity* attached = AttachedEntity())
			{
				attached->RemoveFlag(FL_ONFIRE);
				attached->m_hEffectEntity = CHandleBase();
				attached->StopSound("General.BurningFlesh");
				CPASAttenuationFilter filter(attached, "General.StopBurning");
				const Vector origin = attached->GetAbsOrigin();
				EmitSound(filter, attached->entindex(), "General.StopBurning", &origin);
			}
			SetNextClientThink(CLIENT_THINK_NEVER);
			// Nothing may touch this object after the release, hence the return straight out of
			// the loop.
			Release();
			return;
		}
	}
	SetNextClientThink(now + 0.1f);
}

void C_EntityFlame::UpdateOnRemove()
{
	// The fires are separate client entities and would outlive this one if they were not released
	// here.
	DestroyHitboxFires();
	C_BaseEntity::UpdateOnRemove();
}
