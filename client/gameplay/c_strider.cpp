/*
 * Runs the strider's cannon effect, its hitbox bounds and leg targets, and two particle effects
 * dispatched by name. Server messages start, fire or stop the cannon by setting its clock and a
 * limit; each draw advances that clock, samples the envelope tracks at it and draws the parts
 * whose tracks are valid. The limit is tied to a point in real time, so EffectInit, SetTime and
 * LimitTime must be called in the order ReceiveMessage uses. Data updates hand the networked aim
 * point to the effect as its target, and the same point steers an IK goal.
 */
#include "client/gameplay/c_strider.h"

#include <algorithm>
#include <cfloat>
#include <cstdio>

#include "brodel1/bitbuf/bitbuf.h"
#include "brodel1/convar/convar.h"
#include "brodel1/math/mathlib.h"
#include "brodel1/studio/studio.h"
#include "client/effects/clienteffectdispatch.h"
#include "client/effects/fx_line.h"
#include "client/effects/fx_muzzleflash.h"
#include "client/effects/fx_sparks.h"
#include "client/effects/particles_simple.h"
#include "client/entry/client_clock.h"
#include "client/entry/dt_recv.h"
#include "client/entry/engine_interfaces.h"
#include "client/gameplay/c_combinegunship.h"
#include "client/view/cliententitylist.h"
#include "client/view/clientshadowmgr.h"
#include "client/view/clientthinklist.h"
#include "client/view/rendertexture.h"
#include "platform/brodel0/profile.h"
#include "platform/engine/convar_registry.h"
#include "platform/engine/engine_client.h"
#include "platform/engine/iclientrender.h"
#include "platform/engine/material_system.h"
#include "shared/animation/bone_ik.h"

CKeyframeTrack StriderEnvelope[15];

namespace
{
// Fills the tracks during static initialisation. It must stay below StriderEnvelope, because
// statics in one source file are initialised in the order they are defined.
struct StriderEnvelopeBuilder
{
	StriderEnvelopeBuilder()
	{
		struct Key
		{
			int track;
			float time, value;
			int shape;
		};
		// Times are seconds on the effect's clock, in rising order within a track. 1.25 divides
		// the charge from the shot: the charge is held there by its limit, and the large beam's
		// tracks 8, 9 and 11 begin there. The last key is at 3.5, before the shot's limit of 4.
		static const Key kKeys[] = {
			{0, 0.0f, 0, 0},    {0, 1.25f, 1, 2},  {0, 1.25f, 1, 0}, {0, 1.3f, 0, 0}, // pinch refraction
			{1, 0.0f, 0, 0},    {1, 0.5f, 1, 1},   {1, 1.0f, 1, 0},  {1, 1.25f, 0, 1}, {1, 2.0f, 0, 1}, // flash alpha
			{2, 0.0f, 0, 0},    {2, 0.5f, 0, 0},   {2, 1.25f, 1, 2}, {2, 1.5f, 1, 0},  {2, 2.0f, 0, 1}, // brightness
			{3, 0.0f, 0, 0},    {3, 1.0f, 1, 0},   {3, 2.0f, 1, 0},                                     // flash size
			{4, 1.3f, 0.5f, 0}, {4, 2.0f, 2, 3},                                                        // bulge size
			{5, 1.3f, 1, 0},    {5, 2.0f, 0, 0},                                       // bulge refraction
			{6, 0.0f, 0, 0},    {6, 1.25f, 1, 2},  {6, 1.5f, 0, 1},                    // thin beam
			{7, 0.0f, 0, 0},    {7, 0.5f, 1, 2},   {7, 1.25f, 1, 0}, {7, 1.5f, 2, 3},  // its width
			{8, 1.25f, 0, 0},   {8, 1.5f, 1, 1},   {8, 1.75f, 1, 0}, {8, 2.1f, 0, 1},  // large beam
			{9, 1.25f, 1, 0},   {9, 2.1f, 1, 0},                                       // its width
			{10, 1.0f, 0, 0},   {10, 1.25f, 1, 1}, {10, 3.0f, 1, 0}, {10, 3.5f, 0, 2}, // glow
			{11, 1.25f, 1, 0},  {11, 1.5f, 0, 2},  {11, 2.1f, 0, 0},                   // near end
		};
		for (const Key& k : kKeys)
			StriderEnvelope[k.track].AddKey(k.time, k.value, k.shape);
	}
} s_StriderEnvelopeBuilder;

// The bulge follows its query's answer at once; the muzzle's eases over the usual sixteenth.
constexpr float kBulgeFadeTime = 0.001f;

// Alpha gets the same byte as the colours; a caller that wants a separate alpha overwrites the
// fourth byte afterwards, as the flash does.
void White(float scale, uint8_t out[4]) { out[0] = out[1] = out[2] = out[3] = CannonByte(scale); }

// A refraction material gets its strength and is bound with the effect as proxy data.
void BindRefraction(const char* name, float amount, void* proxy)
{
	IMaterial* material = CannonMaterial(name);
	if (!material || !materials)
		return;
	bool found = false;
	// A material without this variable is still bound, with whatever strength it has of its own.
	if (IMaterialVar* var = material->FindMaterialVariable("$refractamount", &found, false))
		if (found)
			var->SetFloat(amount);
	materials->Bind(material, proxy);
}

void StriderMuzzleFlashCallback(const CEffectData& data)
{
	FX_StriderMuzzleFlash(data.m_nEntIndex, data.m_nAttachmentIndex);
}
void StriderBloodCallback(const CEffectData& data) { FX_StriderBlood(data.m_vOrigin, data.m_vNormal, data.m_flScale); }
} // namespace

QV_CLIENT_EFFECT("StriderMuzzleFlash", StriderMuzzleFlashCallback);
QV_CLIENT_EFFECT("StriderBlood", StriderBloodCallback);

// --- the cannon effect -------------------------------------------------------------------------------

void C_StriderFX::LimitTime(float limit)
{
	C_EnvelopeFX::LimitTime(limit);
	// Turns the limit into a moment of real time, measured from the clock as it stands now. With
	// the clock at 0, a limit of 1.25 set at time 100 is reached at 101.25. A clock already past
	// the limit gives the current time.
	m_flLimitReachTime = ClientCurTime() + std::max(0.0f, limit - m_flTime);
}

void C_StriderFX::EffectInit(int entityIndex, int attachment)
{
	// A reach time left from an earlier run would drive the new clock, so it goes first. LimitTime
	// therefore has to follow EffectInit, not precede it.
	m_flLimitReachTime = 0.0f;
	C_EnvelopeFX::EffectInit(entityIndex, attachment);
}

void C_StriderFX::EffectShutdown()
{
	m_flLimitReachTime = 0.0f;
	C_EnvelopeFX::EffectShutdown();
}

float C_StriderFX::AdvanceClock(float currentTime, float frameTime)
{
	if (m_flLimitReachTime > 0.0f && m_flTimeLimit > 0.0f)
	{
		// The clock is the limit less the real time still to run, so dropped frames do not slow
		// it. With limit 1.25 and reach time 101.25, time 100.5 leaves 0.75 and gives 0.5. Once
		// the reach time has passed, the result stays at the limit.
		const float v = m_flTimeLimit - std::max(0.0f, m_flLimitReachTime - currentTime);
		// The clock never steps back here, and the beam's start follows the muzzle only on frames
		// that move it. While the charge is held at its limit, the start stays put.
		if (v > m_flTime)
		{
			m_flTime = v;
			m_vecBeamStart = m_vecRenderOrigin;
		}
	}
	else
	{
		// With no reach time set, the clock simply adds up frame times, and a positive limit caps
		// it.
		m_flTime += frameTime;
		if (m_flTimeLimit > 0.0f)
		{
			m_flTime = std::min(std::max(m_flTime, 0.0f), m_flTimeLimit);
			m_vecBeamStart = m_vecRenderOrigin;
		}
	}
	return m_flTime;
}

int C_StriderFX::DrawModel(int)
{
	// Cleared before the active test, so an idle effect reports that it drew nothing.
	m_LastDrawn = DrawnParts();
	if (!m_bActive)
		return 1;
	QV_PROFILE_BUDGET("C_StriderFX::DrawModel", "Particle/Effect Rendering");
	// The attachment is followed before the clock moves, because AdvanceClock copies the render
	// origin into the beam's start.
	FollowAttachment();
	const float t = AdvanceClock(ClientCurTime(), ClientFrameTime());
	const EnvelopeSample<15> s = SampleEnvelope(StriderEnvelope, t);

	// Both queries use a proxy square reaching 4 units from its centre.
	PixelVisQueryParams params;
	params.Init(m_vecRenderOrigin, 4.0f);
	// F, the visible share of the muzzle, gates and scales the pinch, flash and glow. The beams
	// are drawn regardless, since they can be in sight while the muzzle is hidden.
	const float F = PixelVis_FractionVisible(params, &m_hFlashVisibility);
	const bool visible = F > 0.0f;
	uint8_t colour[4];

	if (s.valid[6] && s.valid[7])
	{
		White(s[6], colour);
		// The widths are whole: the line takes half of each to either side.
		FX_DrawLineFade(m_vecBeamStart, m_vecTargetPosition, 2.0f * s[7] * 0.5f, CannonMaterial("sprites/bluelaser1"),
						colour[0], colour[1], colour[2], colour[3], 8.0f);
		m_LastDrawn.thinBeam = true;
	}
	// The large beam's near end (and the bulge) slide from the muzzle to the target on track 11.
	Vector nearEnd = m_vecBeamStart;
	// Track 11 at 1 keeps the near end at the muzzle and at 0 puts it on the target; 0.25 is three
	// quarters of the way there.
	if (s.valid[11])
		nearEnd = m_vecTargetPosition * (1.0f - s[11]) + m_vecBeamStart * s[11];
	if (s.valid[8] && s.valid[9])
	{
		White(s[8], colour);
		FX_DrawLineFade(nearEnd, m_vecTargetPosition, 16.0f * s[9] * 0.5f, CannonMaterial("effects/blueblacklargebeam"),
						colour[0], colour[1], colour[2], colour[3], 8.0f);
		m_LastDrawn.largeBeam = true;
	}
	// The pinch stops as soon as the bulge's track 4 becomes valid. The two never share a frame,
	// so the frame buffer is copied at most once per draw.
	if (s.valid[0] && !s.valid[4] && visible)
	{
		UpdateRefractTexture();
		++m_LastDrawn.frameBufferCopies;
		// The track peaks at 1, so a fully visible muzzle gives a strength of 0.075 at most.
		BindRefraction("effects/strider_pinch_dudv", s[0] * F * 0.075f, static_cast<IClientRenderable*>(this));
		White(1.0f, colour);
		DrawViewFacingQuad(m_vecRenderOrigin, 512.0f, 512.0f, colour);
		m_LastDrawn.pinch = true;
	}
	if (s.valid[1] && s.valid[2] && s.valid[3] && visible)
	{
		if (materials)
			materials->Bind(CannonMaterial("effects/blueblackflash"), static_cast<IClientRenderable*>(this));
		const float size = s[3] * 128.0f;
		// Visibility dims the colour only; the alpha comes straight from track 1.
		White(s[2] * F, colour);
		colour[3] = CannonByte(s[1]);
		DrawViewFacingQuad(m_vecRenderOrigin, size, size, colour);
		m_LastDrawn.flash = true;
	}
	if (s.valid[4])
	{
		PixelVisQueryParams bulge;
		// The bulge is tested at the sliding near end with its own handle, so it can show while
		// the muzzle is hidden.
		bulge.Init(nearEnd, 4.0f, false, kBulgeFadeTime);
		const float G = PixelVis_FractionVisible(bulge, &m_hBulgeVisibility);
		if (G > 0.0f)
		{
			if (!m_LastDrawn.pinch)
			{
				UpdateRefractTexture();
				++m_LastDrawn.frameBufferCopies;
			}
			BindRefraction("effects/strider_bulge_dudv", s[5] * G, static_cast<IClientRenderable*>(this));
			White(1.0f, colour);
			// Track 4 runs from 0.5 to 2, so the quad grows from 128 to 512 units.
			DrawViewFacingQuad(nearEnd, s[4] * 256.0f, s[4] * 256.0f, colour);
			m_LastDrawn.bulge = true;
		}
	}
	else
	{
		// The bulge's query keeps running, so its answer is ready when the bulge starts.
		PixelVisQueryParams bulge;
		bulge.Init(m_vecBeamStart, 4.0f, false, kBulgeFadeTime);
		PixelVis_FractionVisible(bulge, &m_hBulgeVisibility);
	}
	if (s.valid[10] && visible)
	{
		const float glow = s[10] * F;
		if (materials)
			materials->Bind(CannonMaterial("effects/blueblackflash"), static_cast<IClientRenderable*>(this));
		White(glow, colour);
		DrawViewFacingQuad(m_vecRenderOrigin, 64.0f, 64.0f, colour);
		// The light dims with the sprite: its last argument is 128 at full glow and full
		// visibility.
		CannonLight(m_nEntityIndex, m_vecRenderOrigin, 40.0f, 60.0f, 255.0f, 128.0f * glow);
		m_LastDrawn.glow = true;
	}
	// The charge is held at 1.25 and so cannot end here. The shot's clock stops at exactly 4,
	// which still satisfies the test.
	if (t >= 4.0f && !s.any)
		EffectShutdown();
	return 1;
}

void C_StriderFX::GetRenderBounds(Vector& mins, Vector& maxs)
{
	CannonRenderBounds(m_vecRenderOrigin, m_vecTargetPosition, mins, maxs);
}

// --- the strider ---------------------------------------------------------------------------------------

#define STRIDER_IK_TARGET(i)                                                                                           \
	RecvPropVector("m_vecIKTarget[" #i "]", static_cast<int>(offsetof(C_Strider, m_vecIKTarget) + (i) * sizeof(Vector)))

EXTERN_RECV_TABLE(DT_AI_BaseNPC);
QV_CLIENT_CLASS_IMPL(C_Strider, DT_NPC_Strider, CNPC_Strider);
// The six leg targets arrive as separate vectors with the index in their names, each written to
// its own slot of m_vecIKTarget.
RECV_TABLE_BEGIN(C_Strider, DT_NPC_Strider)
RecvPropDataTable("baseclass", 0, 0, &REFERENCE_RECV_TABLE(DT_AI_BaseNPC)), RecvPropVector(RECV_MEMBER(m_vecHitPos)),
	STRIDER_IK_TARGET(0), STRIDER_IK_TARGET(1), STRIDER_IK_TARGET(2), STRIDER_IK_TARGET(3), STRIDER_IK_TARGET(4),
	STRIDER_IK_TARGET(5),
	RECV_TABLE_END()

		C_Strider::C_Strider()
{
	for (Vector& target : m_vecIKTarget)
		target = Vector(0.0f, 0.0f, 0.0f);
	// Both histories are latched with the animation, so the aim point and the feet stay in step
	// with the pose.
	RegisterInterpVarIn(m_StriderVarMap, &m_vecHitPos, &m_iv_vecHitPos, LATCH_ANIMATION_VAR);
	RegisterInterpVarIn(m_StriderVarMap, m_vecIKTarget, &m_iv_vecIKTarget, LATCH_ANIMATION_VAR);
}

InterpVarMap* C_Strider::GetVarMapping()
{
	if (!m_StriderVarMap.m_bInitialized)
	{
		m_StriderVarMap.m_bInitialized = true;
		// The call is qualified to reach the base's map; an unqualified one would call this method
		// again.
		m_StriderVarMap.m_pBaseClassVarMapping = C_AI_BaseNPC::GetVarMapping();
	}
	return &m_StriderVarMap;
}

C_Strider::~C_Strider()
{
	m_cannonFX.EffectShutdown();
}

void C_Strider::ReceiveMessage(int classID, CBitBufferReader& message)
{
	// Messages marked with another class's ID are passed to the base entity unread.
	if (classID != GetClientClass()->m_ClassID)
	{
		C_BaseEntity::ReceiveMessage(classID, message);
		return;
	}
	int kind = 0;
	Vector point;
	ReadCannonMessage(message, kind, point);
	switch (kind)
	{
	case 1:
		// Fire: the clock jumps to the end of the charge and then runs on to 4. SetTime must come
		// first, because LimitTime measures from the current clock: 4 - 1.25 leaves 2.75 seconds.
		m_cannonFX.SetTime(1.25f);
		m_cannonFX.LimitTime(4.0f);
		break;
	case 2:
		// Charge: the effect starts at the sent point, and its clock then runs to 1.25 and waits
		// for the fire message.
		m_cannonFX.SetRenderOrigin(point);
		m_cannonFX.EffectInit(entindex(), LookupAttachment("BigGun"));
		m_cannonFX.LimitTime(1.25f);
		break;
	case 3:
		m_cannonFX.EffectShutdown();
		break;
	default:
		break;
	}
}

void C_Strider::OnDataChanged(DataUpdateKind updateType)
{
	if (updateType == UPDATE_KIND_CREATED)
	{
		// Thinking once at creation gives the bounds a chance to be filled before the first
		// scheduled think.
		ClientThink();
		SetNextClientThink(CLIENT_THINK_ALWAYS);
	}
	C_BaseAnimating::OnDataChanged(updateType);
	m_cannonFX.Update();
	if (m_cannonFX.m_bActive)
		m_cannonFX.m_vecTargetPosition = m_vecHitPos;
}

void C_Strider::ClientThink()
{
	QV_PROFILE("C_Strider::ClientThink");
	const StudioHdr* header = GetModelPtr();
	const StudioHitboxSet* set = header ? GetCurrentHitboxSet() : nullptr;
	Matrix3x4* bones[STUDIO_MAX_BONES] = {};
	// Without a model, hitboxes or bone matrices, the bounds from the last successful think are
	// kept.
	if (set && StudioHitboxSet_Count(set) > 0 && HitboxToWorldTransforms(bones))
	{
		// The bounds start inside out, so the first box replaces both corners.
		m_vecRenderMins = Vector(FLT_MAX, FLT_MAX, FLT_MAX);
		m_vecRenderMaxs = Vector(-FLT_MAX, -FLT_MAX, -FLT_MAX);
		// Brings the entity's transform up to date before it is inverted; a stale one would shift
		// the boxes.
		CalcAbsolutePosition();
		Matrix3x4 worldToEntity;
		MatrixInvertRigid(EntityToWorldTransform(), worldToEntity);
		for (int i = 0; i < StudioHitboxSet_Count(set); ++i)
		{
			const StudioBBox* box = StudioHitboxSet_Hitbox(set, i);
			const int bone = StudioHitbox_Bone(box);
			if (bone < 0 || bone >= STUDIO_MAX_BONES || !bones[bone])
				continue;
			Matrix3x4 toEntity;
			// Bone to world, then world to entity, places the box in entity space. For an
			// unrotated entity at x 100 with a bone at x 130, a box of -5 to 5 becomes 25 to 35.
			ConcatTransforms(worldToEntity, *bones[bone], toEntity);
			Vector mins, maxs;
			TransformBoundingBox(toEntity, StudioHitbox_Mins(box), StudioHitbox_Maxs(box), mins, maxs);
			for (int k = 0; k < 3; ++k)
			{
				m_vecRenderMins[k] = std::min(m_vecRenderMins[k], mins[k]);
				m_vecRenderMaxs[k] = std::max(m_vecRenderMaxs[k], maxs[k]);
			}
		}
	}
	// Marked on each think, even when the bounds were kept, since the pose may have changed the
	// shadow.
	ClientShadowMgr()->MarkEntityShadowDirty(this, true);
}

void C_Strider::GetRenderBounds(Vector& mins, Vector& maxs)
{
	mins = m_vecRenderMins;
	maxs = m_vecRenderMaxs;
}

void C_Strider::UpdateIKLocks(float)
{
	CIKState* ik = IKContext();
	if (!ik || ik->GoalCount() == 0)
		return;
	constexpr int kAimTarget = 11;
	// A model may have fewer goals than the six leg targets, so both counts bound the loop.
	for (int i = 0; i < 6 && i < ik->GoalCount(); ++i)
		ik->Goal(i).SetPosition(m_vecIKTarget[i]);
	// Index 11 exists only when the model has at least twelve goals.
	if (kAimTarget < ik->GoalCount())
		ik->Goal(kAimTarget).SetPosition(m_vecHitPos);
}

// --- the strider's client effects ------------------------------------------------------------------

void FX_StriderMuzzleFlash(int entityIndex, int attachment)
{
	QV_PROFILE_BUDGET("MuzzleFlash_Strider", "Particle/Effect Rendering");
	Matrix3x4 transform;
	// An attachment that cannot be found ends the effect before a particle or light is made.
	if (!FX_GetAttachmentMatrix(entityIndex, attachment, transform))
		return;
	// Particles live in the attachment's space, so the positions and velocities below are relative
	// to the muzzle and move with it.
	CSmartPtr<CLocalSpaceEmitter> emitter =
		CLocalSpaceEmitter::Create("MuzzleFlash_Strider", EntityHandleOf(entityIndex), attachment, 0);
	const float scale = Helper_RandomFloat(3.0f, 4.0f);
	char material[32];
	// The size is drawn after the material, between a random range and a factor.
	auto flame = [&](const Vector& at, const Vector& velocity, float life, float sizeLow, float sizeHigh,
					 float sizeFactor) -> bool
	{
		snprintf(material, sizeof(material), "effects/combinemuzzle%d", Helper_RandomInt(1, 2));
		auto* p = static_cast<SimpleParticle*>(
			emitter->AddParticle(sizeof(SimpleParticle), emitter->GetPMaterial(material), at));
		if (!p)
			return false;
		p->m_flLifetime = 0.0f;
		p->m_flDieTime = life;
		p->m_vecVelocity = velocity;
		p->m_uchColor[0] = p->m_uchColor[1] = p->m_uchColor[2] = 255;
		p->m_uchStartAlpha = 255;
		p->m_uchEndAlpha = 0;
		const float size = Helper_RandomFloat(sizeLow, sizeHigh) * sizeFactor;
		// The size is cut to a whole byte. The largest flame is 8 * 11/9 * 4, about 39, so it
		// fits.
		p->m_uchStartSize = p->m_uchEndSize = static_cast<unsigned char>(static_cast<int>(size));
		p->m_flRoll = Helper_RandomFloat(0.0f, 360.0f);
		p->m_flRollDelta = 0.0f;
		p->m_iFlags = 0;
		return true;
	};
	float speed = Helper_RandomFloat(400.0f, 600.0f);
	// Eleven flames share one speed along x. Each sits 2 * scale further out than the last and is
	// smaller: the size factor falls from 11/9 to 1/9 of scale.
	for (int i = 1; i < 12; ++i)
	{
		const float n = static_cast<float>(12 - i);
		if (!flame(Vector(2.0f * i * scale, 0.0f, 0.0f), Vector(speed, 0.0f, 0.0f), 0.1f, 6.0f, 8.0f, n / 9.0f * scale))
			return;
	}
	// The prongs spread across the x axis. The directions are not normalised, so the two diagonal
	// ones reach about 1.4 times as far and move that much faster.
	static const Vector kProngs[3] = {Vector(0, 1, -1), Vector(0, -1, -1), Vector(0, 0, 1)};
	for (const Vector& direction : kProngs)
	{
		speed = Helper_RandomFloat(400.0f, 600.0f);
		for (int i = 1; i < 8; ++i)
		{
			const float n = static_cast<float>(8 - i);
			if (!flame(direction * (i * scale), direction * (speed * 0.25f), 0.2f, 2.0f, 4.0f, n * 0.25f * scale))
				return;
		}
	}
	auto* core = static_cast<SimpleParticle*>(emitter->AddParticle(
		sizeof(SimpleParticle), emitter->GetPMaterial("effects/strider_muzzle"), Vector(0.0f, 0.0f, 0.0f)));
	// As with the flames, a particle that cannot be made ends the whole effect, the light
	// included.
	if (!core)
		return;
	core->m_flLifetime = 0.0f;
	core->m_flDieTime = Helper_RandomFloat(0.3f, 0.4f);
	core->m_vecVelocity = Vector(0.0f, 0.0f, 0.0f);
	core->m_uchColor[0] = core->m_uchColor[1] = core->m_uchColor[2] = 255;
	core->m_uchStartAlpha = 255;
	core->m_uchEndAlpha = 0;
	core->m_uchStartSize = static_cast<unsigned char>(static_cast<int>(Helper_RandomFloat(12.0f, 16.0f) * scale));
	core->m_uchEndSize = 0;
	core->m_flRoll = Helper_RandomFloat(0.0f, 360.0f);
	core->m_flRollDelta = 0.0f;
	core->m_iFlags = 0;
	// The large offset keeps this light's key apart from one keyed by the plain entity index.
	if (DynamicLight* light = effects ? effects->AllocateEntityLight(entityIndex + (1 << 30)) : nullptr)
	{
		Vector origin;
		MatrixGetColumn(transform, 3, origin);
		light->origin = origin;
		light->red = 64;
		light->green = 128;
		light->blue = 255;
		light->exponent = 5;
		light->radius = static_cast<float>(Helper_RandomInt(100, 150));
		// Losing twenty radii a second, the light shrinks to nothing in 0.05 seconds, within its
		// 0.1 second life.
		light->decay = light->radius * 20.0f;
		light->dieTime = ClientCurTime() + 0.1f;
	}
}

void FX_StriderBlood(const Vector& origin, const Vector& normal, float scale)
{
	QV_PROFILE_BUDGET("StriderBlood", "Particle/Effect Rendering");
	// A scale of 8 gives s = 1; spread, speed, width and streak time all follow it.
	const float s = scale * 0.125f;
	CSmartPtr<CTrailParticles> emitter = CTrailParticles::Create("splash");
	PMaterialHandle material = emitter->GetPMaterial("effects/slime1");
	emitter->SetSortOrigin(origin);
	emitter->SetGravity(800.0f);
	emitter->SetFlag(TRAILFLAG_DAMPEN_VELOCITY);
	emitter->SetVelocityDampen(2.0f);
	// Collisions on, but nothing probes for planes: the streaks fly through what is around the wound.
	emitter->SetFlag(TRAILFLAG_KEEP_PLANES);
	for (int i = 0; i < 64; ++i)
	{
		// The start points spread over a flat square in x and y, whichever way the wound faces.
		const Vector at =
			origin + Vector{Helper_RandomFloat(-16.0f, 16.0f) * s, Helper_RandomFloat(-16.0f, 16.0f) * s, 0.0f};
		TrailParticle* p = emitter->AddTrailParticle(material, at);
		if (!p)
			break;
		p->m_flLifetime = 0.0f;
		p->m_flDieTime = 1.0f;
		// The random part fills a cube and the normal shifts it outward. The sum is not
		// normalised, so streaks along the normal tend to be faster than those against it.
		const Vector direction =
			Vector{Helper_RandomFloat(-1.0f, 1.0f), Helper_RandomFloat(-1.0f, 1.0f), Helper_RandomFloat(-1.0f, 1.0f)} +
			normal;
		p->m_vecVelocity = direction * Helper_RandomFloat(512.0f * s, 2048.0f * s);
		p->m_vecVelocity.z += Helper_RandomFloat(8.0f, 32.0f) * s;
		p->m_flMaxWidth = Helper_RandomFloat(12.0f, 16.0f) * s;
		p->m_flStreakTime = Helper_RandomFloat(0.05f, 0.1f) * s;
		const float brightness = Helper_RandomFloat(0.5f, 2.0f);
		Helper_RandomInt(0, 2); // one of three tints, all white
		// Brightness above 1 is capped before the conversion, which would otherwise overflow the
		// byte. 0.5 gives 127, and draws from 1 to 2 all give 255.
		const unsigned char c = static_cast<unsigned char>(std::min(brightness, 1.0f) * 255.0f);
		p->m_Color[0] = p->m_Color[1] = p->m_Color[2] = c;
		p->m_Color[3] = 255;
	}
}
