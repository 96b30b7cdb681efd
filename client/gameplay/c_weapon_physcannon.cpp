/*
 * Draws the cannon's upgrade effects from within DrawModel. The received upgrading flag starts
 * them, and m_bEffectsStarted then latches, so the core keeps burning after the flag clears while
 * sparks and motes stop. SetupEmitters makes the emitters on demand, and ComputeHitboxQuad gives
 * the rectangle over which a hit box's sparks are scattered. The base class draws the weapon
 * itself last.
 */
#include "client/gameplay/c_weapon_physcannon.h"

#include <algorithm>
#include <cmath>

#include "brodel1/math/mathlib.h"
#include "brodel1/studio/studio.h"
#include "client/entry/client_clock.h"
#include "client/entry/engine_interfaces.h"
#include "client/gameplay/kr_weapon_identity.h"
#include "client/view/viewrender_state.h"
#include "platform/engine/engine_client.h"

KR_WEAPON_PREDICTION_DESC(C_WeaponPhysCannon, C_BaseKRCombatWeapon, CWeaponPhysCannon)
KR_WEAPON_MAP_NAME("weapon_physcannon", C_WeaponPhysCannon, CWeaponPhysCannon);

EXTERN_RECV_TABLE(DT_BaseKRCombatWeapon);
QV_CLIENT_CLASS_IMPL(C_WeaponPhysCannon, DT_WeaponPhysCannon, CWeaponPhysCannon);
RECV_TABLE_BEGIN(C_WeaponPhysCannon, DT_WeaponPhysCannon)
RecvPropDataTable("baseclass", 0, 0, &REFERENCE_RECV_TABLE(DT_BaseKRCombatWeapon)),
	RecvPropInt(RECV_MEMBER(m_bIsCurrentlyUpgrading)), RECV_TABLE_END()

namespace
{
constexpr float kMinQuadSize = 10.0f;
constexpr float kSparkCover = 0.75f;
constexpr float kViewOffset = 4.0f;
constexpr int kSparksPerHitbox = 3;
constexpr int kCoreParticles = 4;
constexpr int kMotes = 4;
constexpr float kMoteSpread = 32.0f;

// Resets velocity, end alpha and flags as well, so a caller's exceptions must be set after the
// call, as the core's flare and the motes do.
void Fill(SimpleParticle* p, float dieTime, float roll, float rollDelta, unsigned char colour, unsigned char startAlpha,
		  unsigned char startSize, unsigned char endSize)
{
	p->m_vecVelocity.Init();
	p->m_flLifetime = 0.0f;
	p->m_flDieTime = dieTime;
	p->m_flRoll = roll;
	p->m_flRollDelta = rollDelta;
	p->m_uchColor[0] = p->m_uchColor[1] = p->m_uchColor[2] = colour;
	p->m_uchStartAlpha = startAlpha;
	p->m_uchEndAlpha = 0;
	p->m_uchStartSize = startSize;
	p->m_uchEndSize = endSize;
	p->m_iFlags = 0;
}

SimpleParticle* Add(CSimpleEmitter* emitter, const char* material, const Vector& at)
{
	return static_cast<SimpleParticle*>(
		emitter->AddParticle(sizeof(SimpleParticle), emitter->GetPMaterial(material), at));
}
} // namespace

C_WeaponPhysCannon::~C_WeaponPhysCannon()
{
	m_pAttractor = nullptr;
	m_pEmitter = nullptr;
	m_pLocalEmitter = nullptr;
}

bool C_WeaponPhysCannon::SetupEmitters()
{
	// Each emitter is tested separately, so a call after a partial failure carries on with
	// whatever is still missing, and a call with all three present makes nothing.
	if (!m_pLocalEmitter.IsValid())
	{
		// Its particles are placed relative to the "core" attachment, which is why DrawModel adds
		// them at the zero vector.
		m_pLocalEmitter = CLocalSpaceEmitter::Create("physpowerup", GetRefEHandle(), LookupAttachment("core"), 0);
		if (!m_pLocalEmitter.IsValid())
			return false;
	}
	if (!m_pAttractor.IsValid())
	{
		// The origin given here is provisional; DrawModel moves it to the core before adding
		// motes.
		m_pAttractor = CParticleAttractor::Create(vec3_origin, "physpowerup_att");
		if (!m_pAttractor.IsValid())
			return false;
	}
	if (!m_pEmitter.IsValid())
		m_pEmitter = CSimpleEmitter::Create("physpowerup_glow");
	return m_pEmitter.IsValid();
}

void ComputeHitboxQuad(const StudioBBox* hitbox, const Matrix3x4& boneToWorld, Vector& centre, Vector& axisA,
					   Vector& axisB)
{
	const Vector mins = StudioHitbox_Mins(hitbox), maxs = StudioHitbox_Maxs(hitbox);
	MatrixTransformPoint((mins + maxs) * 0.5f, boneToWorld, centre);
	// The matrix columns are the hit box's own axes in world space.
	Vector column[3];
	for (int k = 0; k < 3; ++k)
		MatrixGetColumn(boneToWorld, k, column[k]);
	Vector toView = CurrentViewOrigin() - centre;
	NormalizeVector(toView);
	float d[3];
	for (int k = 0; k < 3; ++k)
		d[k] = DotProduct(column[k], toView);
	// The axis most along the view is the one the rectangle hides; ties go to 1 over 0, and 0 or 1 over 2.
	int m = std::fabs(d[1]) >= std::fabs(d[0]) ? 1 : 0;
	if (std::fabs(d[2]) > std::fabs(d[m]))
		m = 2;
	// The other two axes in cyclic order: m = 1 gives p = 2 and q = 0.
	const int p = (m + 1) % 3, q = (m + 2) % 3;
	// Removing the part along the view lays each axis flat across it. The hidden axis is left out
	// because, when it points at the viewer, this would leave almost nothing to normalise.
	axisA = column[p] - toView * DotProduct(column[p], toView);
	axisB = column[q] - toView * DotProduct(column[q], toView);
	NormalizeVector(axisA);
	NormalizeVector(axisB);
	const Vector extent = maxs - mins;
	// The box's width along axisA: the kept side plus whatever the hidden side adds when seen at a
	// slant. Seen straight on, the hidden side adds nothing.
	const float sizeA = extent[p] * std::fabs(DotProduct(column[p], axisA)) +
						extent[m] * std::fabs(DotProduct(column[m], axisA));
	const float sizeB = extent[q] * std::fabs(DotProduct(column[q], axisB)) +
						extent[m] * std::fabs(DotProduct(column[m], axisB));
	// A size of 6 gives a half-axis of max(12, 10) * 0.5 = 6, while a size of 3 is raised to 5.
	axisA *= std::max(2.0f * sizeA, kMinQuadSize) * 0.5f;
	axisB *= std::max(2.0f * sizeB, kMinQuadSize) * 0.5f;
}

int C_WeaponPhysCannon::DrawModel(int flags)
{
	// With a frame time of zero, as when the game is paused, repeated draws would otherwise keep
	// piling up particles.
	if ((!m_bIsCurrentlyUpgrading && !m_bEffectsStarted) || ClientFrameTime() == 0.0f)
		return C_BaseCombatWeapon::DrawModel(flags);
	m_bEffectsStarted = true;
	if (SetupEmitters())
	{
		Matrix3x4* bones[STUDIO_MAX_BONES];
		const StudioHitboxSet* set = GetCurrentHitboxSet();
		// The bones are filled in by HitboxToWorldTransforms, so they may be read only once it has
		// succeeded. This also applies after the upgrade, when only the core is left to draw.
		if (!WasInterpolatedThisFrame() || !HitboxToWorldTransforms(bones) || !GetModelPtr() || !set)
			return 0;
		if (m_bIsCurrentlyUpgrading)
		{
			// Shifts the sparks 4 units along the view direction, away from the viewer.
			const Vector offset = CurrentViewForward() * kViewOffset;
			for (int i = 0; i < StudioHitboxSet_Count(set); ++i)
			{
				const StudioBBox* box = StudioHitboxSet_Hitbox(set, i);
				const Matrix3x4* bone = box ? bones[StudioHitbox_Bone(box)] : nullptr;
				if (!bone)
					continue;
				Vector centre, a, b;
				ComputeHitboxQuad(box, *bone, centre, a, b);
				// Taken before the axes are normalised, which would lose the lengths. A half-axis
				// of 8 gives 6, so sparks fall within 3 units either side of the centre.
				const float lengthA = a.Length() * kSparkCover, lengthB = b.Length() * kSparkCover;
				NormalizeVector(a);
				NormalizeVector(b);
				for (int spark = 0; spark < kSparksPerHitbox; ++spark)
				{
					// Drawn in turn: the order of the two operands of + is the compiler's.
					const float alongA = Helper_RandomFloat(-lengthA * 0.5f, lengthA * 0.5f);
					const float alongB = Helper_RandomFloat(-lengthB * 0.5f, lengthB * 0.5f);
					const Vector at = centre + offset + a * alongA + b * alongB;
					SimpleParticle* p = Add(m_pEmitter, "effects/combinemuzzle1", at);
					// A refused particle ends the whole call, before the remaining effects and the
					// base class's drawing.
					if (!p)
						return 1;
					// Drawn before the call, since the order in which arguments are evaluated is
					// not fixed and the random sequence would vary with it.
					const float roll = static_cast<float>(Helper_RandomInt(0, 360));
					Fill(p, 0.2f, roll, Helper_RandomFloat(-2.0f, 2.0f), 40, 40, 16, 32);
				}
			}
		}
	}
	// Checked on its own because SetupEmitters can fail on a later emitter after this one was
	// made.
	if (m_pLocalEmitter.IsValid())
	{
		Vector corePosition;
		QAngle coreAngles;
		GetAttachment(LookupAttachment("core"), corePosition, coreAngles);
		for (int i = 1; i <= kCoreParticles; ++i)
		{
			SimpleParticle* p = Add(m_pLocalEmitter, "effects/strider_muzzle", vec3_origin);
			if (!p)
				return 1;
			const float roll = static_cast<float>(Helper_RandomInt(0, 360));
			// Later particles are larger: the fourth starts at 4 to 8 and doubles as it fades,
			// giving a layered core.
			const auto size = static_cast<unsigned char>(Helper_RandomFloat(1.0f, 2.0f) * static_cast<float>(i));
			Fill(p, 0.1f, roll, 0.0f, 255, 255, size, static_cast<unsigned char>(size * 2));
			// Now and then one of the two largest flares up longer.
			if (i >= 3 && Helper_RandomInt(0, 20) == 0)
			{
				p->m_uchEndSize = static_cast<unsigned char>(size * 4);
				p->m_flDieTime = 0.25f;
			}
		}
		if (m_bEffectsStarted && m_bIsCurrentlyUpgrading && m_pAttractor.IsValid())
		{
			// Renewed on each draw, so the motes are pulled to where the core is now.
			m_pAttractor->SetAttractorOrigin(corePosition);
			for (int i = 0; i < kMotes; ++i)
			{
				SimpleParticle* p =
					Add(m_pAttractor, "effects/strider_muzzle", corePosition + Helper_RandomVector(-kMoteSpread, kMoteSpread));
				if (!p)
					return 1;
				const float roll = static_cast<float>(Helper_RandomInt(0, 360));
				Fill(p, 0.5f, roll, 0.0f, 255, 255, static_cast<unsigned char>(Helper_RandomFloat(1.0f, 2.0f)), 0);
				// Set after Fill, which zeroes the velocity.
				p->m_vecVelocity.Init(0, 0, 8);
			}
		}
	}
	return C_BaseCombatWeapon::DrawModel(flags);
}
