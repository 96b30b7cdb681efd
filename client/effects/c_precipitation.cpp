/*
 * Simulates and draws rain and snow in volumes that register themselves in a shared list.
 * ClientThink runs Simulate, which refreshes the wind, emits drops upwind of the local player and
 * moves or removes the existing ones; rain that lands may leave a splash point. DrawPrecipitation
 * later calls Render on each listed volume, which turns splash points into ripples and drops into
 * batches of streak quads. The wind is one global vector that the volumes share. A game system at
 * the end can add a client-only rain volume that covers the world, driven by r_RainHack.
 */
#include "client/view/clientleafsystem.h"
#include "client/effects/c_precipitation.h"

#include <algorithm>
#include <cmath>

#include "brodel1/convar/convar.h"
#include "brodel1/math/collision.h"
#include "brodel1/math/math_pi.h"
#include "brodel1/math/vmatrix.h"
#include "client/effects/fx_sparks.h"
#include "client/effects/fx_water.h"
#include "client/effects/meshbuilder.h"
#include "client/effects/particles_simple.h"
#include "client/entities/world.h"
#include "client/entry/c_tracefilters.h"
#include "client/entry/client_clock.h"
#include "client/entry/client_util.h"
#include "client/entry/dt_recv.h"
#include "client/entry/engine_interfaces.h"
#include "client/player/c_baseplayer.h"
#include "client/view/clientthinklist.h"
#include "client/view/iviewrender.h"
#include "platform/brodel0/platform.h"
#include "platform/brodel0/profile.h"
#include "platform/engine/engine_client.h"
#include "platform/engine/enginetrace.h"
#include "platform/engine/material_system.h"

ConVar cl_winddir("cl_winddir", "0", 0, "Weather effects wind direction angle");
ConVar cl_windspeed("cl_windspeed", "0", 0, "Weather effects wind speed scalar");
ConVar r_RainSplashPercentage("r_RainSplashPercentage", "20");
ConVar r_RainHack("r_RainHack", "0");
ConVar r_RainRadius("r_RainRadius", "1500");
ConVar r_RainSideVel("r_RainSideVel", "130", 0, "How much sideways velocity rain gets.");
ConVar r_RainSimulate("r_RainSimulate", "1", 0, "Enable/disable rain simulation.");
ConVar r_DrawRain("r_DrawRain", "1", 0x4000, "Enable/disable rain rendering.");
ConVar r_RainProfile("r_RainProfile", "0", 0, "Enable/disable rain profiling.");
ConVar r_raindensity("r_raindensity", "0.001");
ConVar r_rainwidth("r_rainwidth", "0.5");
ConVar r_rainlength("r_rainlength", "0.1f");
ConVar r_rainspeed("r_rainspeed", "600.0f");
ConVar r_rainalpha("r_rainalpha", "0.4");
ConVar r_rainalphapow("r_rainalphapow", "0.8");

EXTERN_RECV_TABLE(DT_BaseEntity);

QV_CLIENT_CLASS_IMPL(CClient_Precipitation, DT_Precipitation, CPrecipitation);
RECV_TABLE_BEGIN(CClient_Precipitation, DT_Precipitation)
RecvPropDataTable("baseclass", 0, 0, &REFERENCE_RECV_TABLE(DT_BaseEntity)), RecvPropInt(RECV_MEMBER(m_nPrecipType)),
	RECV_TABLE_END()

namespace
{
// This cap and the next bound one frame's emission whatever the console variables or a long frame
// ask for: over a full 1500 by 1500 area, at most 1687 drops and a carried fraction.
constexpr float kMaxDensity = 0.01f;
constexpr float kMaxEmitTime = 0.075f;
// Drops start no higher than this above the player.
constexpr float kEmitHeight = 512.0f;
constexpr unsigned int kMaskEmission = 0x400B;
constexpr unsigned int kMaskWater = 0x4030;
constexpr int kContentsSolid = 0x1;
constexpr int kSurfaceSky = 0x4;
// Views drawn for refraction, reflection or (0x10000) a monitor show no precipitation.
constexpr int kNoPrecipitationViews = 0x10003;
constexpr float kWindApproach = 5.0f;
constexpr float kSnowSwirlRadius = 28.0f;

// A static inside the function is built on first use, so the list exists before the first
// constructor adds to it, whatever the order of global initialisation.
CUtlVector<CClient_Precipitation*>& List()
{
	static CUtlVector<CClient_Precipitation*> list;
	return list;
}

Vector g_vecPrecipWind(0.0f, 0.0f, 0.0f);

double Microseconds(int64_t ticks) { return static_cast<double>(ticks) * Plat_MSPerCPUTick() * 1000.0; }

// Turns a velocity component towards the wind's by a step that does not depend on the frame's length.
// Answers whether it changed.
bool ApproachWind(float& velocity, float wind, float step)
{
	// The clamp stops the velocity at the wind's value: from 0 towards 3 with a step of 5 it ends
	// at 3, not 5.
	if (velocity < wind)
	{
		velocity = std::min(velocity + step, wind);
		return true;
	}
	if (velocity > wind)
	{
		velocity = std::max(velocity - step, wind);
		return true;
	}
	return false;
}

// The same step as ApproachWind without the branches, which a batch of drops in every state of
// turning mispredicts.
void TurnIntoWind(float& velocity, float wind, float step)
{
	// Both results are worked out and one is picked at the end; an equal velocity is kept as it
	// is.
	const float up = std::min(velocity + step, wind);
	const float down = std::max(velocity - step, wind);
	velocity = velocity < wind ? up : (velocity > wind ? down : velocity);
}

// What TransformParticle and VMatrix::ApplyRotation give, in the same order of operations,
// inline: every streak of a batch takes one of each.
Vector ToView(const VMatrix& m, const Vector& p)
{
	return Vector(m.m[0][0] * p.x + m.m[0][1] * p.y + m.m[0][2] * p.z + m.m[0][3],
				  m.m[1][0] * p.x + m.m[1][1] * p.y + m.m[1][2] * p.z + m.m[1][3],
				  m.m[2][0] * p.x + m.m[2][1] * p.y + m.m[2][2] * p.z + m.m[2][3]);
}

// Leaves out the translation column that ToView adds, because a velocity or an offset has a
// direction but no place.
Vector RotateToView(const VMatrix& m, const Vector& v)
{
	return Vector(m.m[0][0] * v.x + m.m[0][1] * v.y + m.m[0][2] * v.z,
				  m.m[1][0] * v.x + m.m[1][1] * v.y + m.m[1][2] * v.z,
				  m.m[2][0] * v.x + m.m[2][1] * v.y + m.m[2][2] * v.z);
}

// Without the trace interface every point counts as empty, so no drop lands.
int PointContents(const Vector& point) { return enginetrace ? enginetrace->GetPointContents(point, nullptr) : 0; }

Vector PlayerCentre(C_BasePlayer* player)
{
	const CCollisionProperty* box = player->CollisionProp();
	return player->GetAbsOrigin() + (box->m_vecMins + box->m_vecMaxs) * 0.5f;
}
} // namespace

const CUtlVector<CClient_Precipitation*>& PrecipitationEntities() { return List(); }

const Vector& PrecipitationWindVector() { return g_vecPrecipWind; }

// Draws fresh noise at each call: up to 10 degrees either way and 20 percent of the speed, so a
// speed of 100 varies between 80 and 120.
void UpdateWindVector()
{
	const float yaw = (cl_winddir.GetFloat() + Helper_RandomFloat(-10.0f, 10.0f)) * (MATH_PI / 180.0f);
	const float speed = cl_windspeed.GetFloat() * (1.0f + Helper_RandomFloat(-0.2f, 0.2f));
	g_vecPrecipWind = Vector(std::cos(yaw) * speed, std::sin(yaw) * speed, 0.0f);
}

CClient_Precipitation::CClient_Precipitation() { List().AddToTail(this); }

CClient_Precipitation::~CClient_Precipitation()
{
	// The list holds plain pointers, so a volume must leave it before it dies or DrawPrecipitation
	// would call into freed memory.
	List().FindAndRemove(this);
	m_DropList.Purge();
	m_SplashPoints.Purge();
}

void CClient_Precipitation::OnDataChanged(DataUpdateKind updateType)
{
	C_BaseEntity::OnDataChanged(updateType);
	if (updateType == UPDATE_KIND_CREATED)
		SetNextClientThink(CLIENT_THINK_ALWAYS);
}

void CClient_Precipitation::ClientThink() { Simulate(Helper_GetFrameTime()); }

void CClient_Precipitation::PrepareMaterial()
{
	// Work is done until a material is held, which also fixes the fall speed and ramp chosen from
	// the type. It waits for the first Simulate because the type is networked and not known in the
	// constructor.
	if (m_hPrecipMaterial)
		return;
	const bool snow = m_nPrecipType == PRECIPITATION_TYPE_SNOW;
	// Sets how long a drop lives, not how fast it falls: Simulate divides the volume's height by
	// it, while EmitParticles takes the speed from r_rainspeed. Rain in a volume 850 units high
	// lives for 2 seconds.
	m_flFallSpeed = snow ? 80.0f : 425.0f;
	m_flStartStreakFactor = snow ? 0.6f : 1.0f;
	if (materials)
		m_hPrecipMaterial =
			materials->LookupMaterial(snow ? "particle/snow" : "particle/rain", TEXTURE_GROUP_CLIENT_EFFECTS, true);
}

void CClient_Precipitation::GetPrecipitationBounds(Vector& mins, Vector& maxs)
{
	// The variable widens every volume to the world's bounds, not just the one made on request.
	// Without a world entity the volume's own box is used.
	if (r_RainHack.GetInt())
	{
		if (C_World* world = GetClientWorldEntity())
		{
			mins = world->m_WorldMins;
			maxs = world->m_WorldMaxs;
			return;
		}
	}
	mins = GetAbsOrigin() + CollisionProp()->m_vecMins;
	maxs = GetAbsOrigin() + CollisionProp()->m_vecMaxs;
}

void CClient_Precipitation::Simulate(float dt)
{
	// Must come first: the fall time below divides by the speed this sets.
	PrepareMaterial();
	m_flHalfViewWidth = static_cast<float>(ScreenWidth()) * 0.5f;
	// A frame of no length keeps the old wind, so it does not jitter while time stands still.
	if (dt != 0.0f)
		UpdateWindVector();
	Vector mins, maxs;
	GetPrecipitationBounds(mins, maxs);
	m_flFallTime = (maxs.z - mins.z) / m_flFallSpeed;
	// With simulation off the drops stay in the list where they are, and Render still visits them.
	if (!r_RainSimulate.GetInt())
		return;
	const int64_t start = Plat_CPUTicks();
	EmitParticles(dt);
	const bool snow = m_nPrecipType != PRECIPITATION_TYPE_RAIN;
	for (int i = m_DropList.Head(); i != m_DropList.InvalidIndex();)
	{
		// The next index is fetched first because Remove may take the current node out of the
		// list.
		const int next = m_DropList.Next(i);
		if (!(snow ? SimulateSnow(m_DropList[i], dt) : SimulateRain(m_DropList[i], dt)))
			m_DropList.Remove(i);
		i = next;
	}
	if (r_RainProfile.GetInt() && engine)
		engine->Con_NPrintf(15, "Rain simulation: %du (%d tracers)",
							static_cast<int>(Microseconds(Plat_CPUTicks() - start)), m_DropList.Count());
}

// Finds the rectangle at one height in which drops start, and answers false without a local player
// or where it misses the volume. r_RainRadius is the full side of the square, so 1500 reaches 750
// units each way.
bool CClient_Precipitation::ComputeEmissionArea(Vector& origin, Vector& size)
{
	const float radius = r_RainRadius.GetFloat();
	Vector mins, maxs;
	GetPrecipitationBounds(mins, maxs);
	C_BasePlayer* player = C_BasePlayer::GetLocalPlayer();
	if (!player)
		return false;
	const Vector at = player->GetAbsOrigin();
	const float top = std::min(maxs.z, at.z + kEmitHeight);
	// The time a drop needs to reach the player's height. From 512 above at speed 600 it is about
	// 0.85 seconds, so a wind of 100 moves the square some 85 units upwind.
	const float fall = (top - at.z) / r_rainspeed.GetFloat();
	// Upwind of the player, so that what falls arrives around them.
	const float x0 = at.x - g_vecPrecipWind.x * fall - radius * 0.5f;
	const float y0 = at.y - g_vecPrecipWind.y * fall - radius * 0.5f;
	if (x0 + radius < mins.x || x0 > maxs.x || y0 + radius < mins.y || y0 > maxs.y)
		return false;
	// Clips the square to the volume. The size is taken from the clipped corner, so it shrinks on
	// whichever side was cut.
	origin = Vector(std::max(x0, mins.x), std::max(y0, mins.y), top);
	size = Vector(std::min(maxs.x, x0 + radius) - origin.x, std::min(maxs.y, y0 + radius) - origin.y, 0.0f);
	return true;
}

void CClient_Precipitation::EmitParticles(float dt)
{
	C_BasePlayer* player = C_BasePlayer::GetLocalPlayer();
	Vector origin, size;
	if (!player || !ComputeEmissionArea(origin, size))
		return;
	const float emitTime = std::min(dt, kMaxEmitTime);
	const float density = std::min(r_raindensity.GetFloat(), kMaxDensity);
	// The fraction is carried to the next frame, so short frames lose no rain. An area of 1500 by
	// 1500 at density 0.001 over 0.015 seconds wants 33.75 drops: 33 are made and 0.75 is kept.
	const float wanted = density * size.x * size.y * emitTime + m_flEmitCarry;
	const int count = static_cast<int>(wanted);
	m_flEmitCarry = wanted - static_cast<float>(count);

	const float now = ClientCurTime();
	const float centreZ = PlayerCentre(player).z;
	const int sideways = r_RainSideVel.GetInt();
	const float side = static_cast<float>(sideways);
	const float fallSpeed = r_rainspeed.GetFloat();
	CTraceFilterSimple filter(player, 0);
	for (int i = 0; i < count; ++i)
	{
		Vector at{origin.x + Helper_RandomFloat(0.0f, 1.0f) * size.x,
				  origin.y + Helper_RandomFloat(0.0f, 1.0f) * size.y, origin.z};
		if (enginetrace)
		{
			// Up from the player's height: what stands over this spot (a roof) keeps it dry; the sky does not.
			Ray ray;
			ray.Init(Vector(at.x, at.y, centreZ), at);
			TraceResult trace;
			enginetrace->TraceRay(ray, kMaskEmission, &filter, &trace);
			if (trace.fraction < 1.0f)
			{
				// A covered spot is skipped without another try, so fewer than count drops may
				// appear.
				if (!(trace.surface.flags & kSurfaceSky))
					continue;
				// The sky hangs lower than the planned height here, so the drop starts where the
				// trace met it.
				at = trace.endpos;
			}
		}
		PrecipDrop& drop = m_DropList[m_DropList.AddToTail()];
		drop.m_Pos = at;
		drop.m_SpawnTime = now;
		drop.m_Ramp = m_flStartStreakFactor;
		drop.m_Velocity.x = g_vecPrecipWind.x + Helper_RandomFloat(-side, side);
		drop.m_Velocity.y = g_vecPrecipWind.y + Helper_RandomFloat(-side, side);
		drop.m_Velocity.z = g_vecPrecipWind.z - fallSpeed;
		// Mass sets how slowly a drop turns with the wind, from 10 units of speed per step at 0.5
		// to about 3.3 at 1.5. Snow heavier than 1 also swirls when drawn.
		drop.m_Mass = Helper_RandomFloat(0.5f, 1.5f);
	}
}

// Answers false when the drop is to be removed, either because its fall time has run out or
// because it has entered something solid.
bool CClient_Precipitation::SimulateRain(PrecipDrop& drop, float dt)
{
	if (m_flFallTime - (ClientCurTime() - drop.m_SpawnTime) < 0.0f)
		return false;
	// Kept so that Land can trace the whole path of this step; the new position alone is already
	// inside the solid.
	const Vector old = drop.m_Pos;
	drop.m_Pos += drop.m_Velocity * dt;
	const float step = kWindApproach / drop.m_Mass;
	TurnIntoWind(drop.m_Velocity.x, g_vecPrecipWind.x, step);
	TurnIntoWind(drop.m_Velocity.y, g_vecPrecipWind.y, step);
	if (!(PointContents(drop.m_Pos) & kContentsSolid))
		return true;
	Land(old, drop.m_Pos);
	return false;
}

// The cheap tests run before the trace, so most landings cost no trace at the default percentage.
// The cap also bounds the list while drawing is off, since Render is what empties it.
void CClient_Precipitation::Land(const Vector& from, const Vector& to)
{
	// It hit something: where it crossed water on the way, now and then a ripple.
	if (m_SplashPoints.Count() < kMaxPrecipSplashPoints &&
		Helper_RandomInt(0, 100) < r_RainSplashPercentage.GetInt() && enginetrace)
	{
		Ray ray;
		ray.Init(from, to);
		TraceResult trace;
		enginetrace->TraceRay(ray, kMaskWater, nullptr, &trace);
		if (trace.fraction < 1.0f)
			m_SplashPoints.AddToTail(trace.endpos);
	}
}

bool CClient_Precipitation::SimulateSnow(PrecipDrop& drop, float dt)
{
	// Tested before the move, so a flake that enters a solid is still drawn there once and goes at
	// the next step. Unlike rain, snow is not removed here for its age.
	if (PointContents(drop.m_Pos) & kContentsSolid)
		return false;
	drop.m_Pos += drop.m_Velocity * dt;
	const float step = kWindApproach / drop.m_Mass;
	if (ApproachWind(drop.m_Velocity.x, g_vecPrecipWind.x, step))
		drop.m_Ramp = 0.5f;
	if (ApproachWind(drop.m_Velocity.y, g_vecPrecipWind.y, step))
		drop.m_Ramp = 0.5f;
	return true;
}

void CClient_Precipitation::CreateWaterSplashes()
{
	const Vector colour(0.5f, 0.5f, 0.5f);
	for (int i = 0; i < m_SplashPoints.Count(); ++i)
	{
		const Vector& point = m_SplashPoints[i];
		// Points behind the main view or within a unit of it get no ripple. They are still cleared
		// below, so a splash point has one chance to show.
		if (DotProduct(point - MainViewOrigin(), MainViewForward()) > 1.0f)
			FX_WaterRipple(point, 0.15f, &colour, 0.5f, 0.3f);
	}
	m_SplashPoints.RemoveAll();
}

void CClient_Precipitation::Render()
{
	// Returns before the splashes, so a view without precipitation leaves the points for one that
	// draws them.
	if (!r_DrawRain.GetInt() || (view && (view->GetDrawFlags() & kNoPrecipitationViews)))
		return;
	CreateWaterSplashes();
	const int64_t start = Plat_CPUTicks();
	if (materials && m_DropList.Count() > 0)
	{
		VMatrix savedView, savedModel;
		// Both matrices are saved now because the identity is loaded over them; the end of this
		// block puts them back.
		materials->GetMatrix(MATERIAL_VIEW, savedView.Base());
		materials->GetMatrix(MATERIAL_MODEL, savedModel.Base());
		// The quads are built in view space: the stack's view is set aside while they draw.
		materials->EnableViewOverride(true);
		materials->SetViewOverrideMatrix(savedView.Base());
		materials->MatrixMode(MATERIAL_MODEL);
		materials->LoadIdentity();
		materials->MatrixMode(MATERIAL_VIEW);
		materials->LoadIdentity();
		materials->Bind(m_hPrecipMaterial, nullptr);
		// Points at a local matrix, so it is cleared again before this block ends. The values
		// beside it are read once here instead of once for every drop.
		m_Streak.worldToView = &savedView;
		m_Streak.now = ClientCurTime();
		m_Streak.length = r_rainlength.GetFloat();
		m_Streak.width = r_rainwidth.GetFloat();
		m_Streak.alpha = r_rainalpha.GetFloat();
		m_Streak.alphaPower = r_rainalphapow.GetFloat();
		// The opacity shared by streaks at least a pixel wide, so that pow runs per drop only for
		// thinner ones. The defaults give 0.4 to the power 0.8, about 0.48.
		m_Streak.fullAlpha = std::pow(m_Streak.alpha, m_Streak.alphaPower);

		CMeshBuilder builder;
		int left = m_DropList.Count();
		int batched = 0;
		builder.Begin(materials->DynamicMeshFor(true), MATERIAL_QUADS, std::min(left, kMaxPrecipQuadsPerBatch));
		for (int i = m_DropList.Head(); i != m_DropList.InvalidIndex(); i = m_DropList.Next(i))
		{
			// Checked before a drop is added, so a full batch is closed only when another drop
			// follows and no empty batch is begun.
			if (batched == kMaxPrecipQuadsPerBatch)
			{
				// A lock holds only so many: this one draws and the next takes the rest.
				builder.End(false, true);
				builder.Begin(materials->DynamicMeshFor(true), MATERIAL_QUADS, std::min(left, kMaxPrecipQuadsPerBatch));
				batched = 0;
			}
			RenderParticle(m_DropList[i], builder);
			// Counts drops, not quads: RenderParticle may draw nothing, so a batch can hold fewer
			// quads than it was begun for but not more.
			++batched;
			--left;
		}
		builder.End(false, true);

		m_Streak.worldToView = nullptr;
		materials->EnableViewOverride(false);
		materials->MatrixMode(MATERIAL_MODEL);
		materials->LoadMatrix(savedModel.Base());
		materials->MatrixMode(MATERIAL_VIEW);
		materials->LoadMatrix(savedView.Base());
	}
	if (r_RainProfile.GetInt() && engine)
		engine->Con_NPrintf(16, "Rain render    : %du", static_cast<int>(Microseconds(Plat_CPUTicks() - start)));
}

void CClient_Precipitation::RenderParticle(const PrecipDrop& drop, CMeshBuilder& builder)
{
	const VMatrix* worldToView = m_Streak.worldToView;
	if (!worldToView)
		return;
	const float now = m_Streak.now;
	// The streak covers r_rainlength seconds of travel but no more than the life left, so it
	// shortens at the end: with 0.04 seconds left it covers 0.04 instead of 0.1.
	const float streakTime = std::min(m_flFallTime - (now - drop.m_SpawnTime), m_Streak.length);
	Vector start = ToView(*worldToView, drop.m_Pos);
	// Only what lies at least a unit in front of the eye.
	if (start.z > -1.0f)
		return;
	Vector delta = RotateToView(*worldToView, drop.m_Velocity);
	float ramp = drop.m_Ramp;
	if (m_nPrecipType == PRECIPITATION_TYPE_SNOW)
	{
		if (drop.m_Mass > 1.0f)
		{
			// Heavy flakes swirl as they fall.
			const float angle = (drop.m_Mass * 0.1f + 1.0f) * now * MATH_PI + drop.m_Mass * 5.0f;
			// A circle in the world's horizontal plane, turned into view space like the velocity.
			// The mass sets both pace and phase, so the flakes do not turn together.
			const Vector swirl = RotateToView(
				*worldToView, Vector(std::cos(angle) * kSnowSwirlRadius, std::sin(angle) * kSnowSwirlRadius, 0.0f));
			start += swirl;
			delta += swirl;
		}
		// Snow drops its stored ramp for a fixed, shorter streak.
		ramp = 0.3f;
	}
	delta *= streakTime * ramp;

	float width = m_Streak.width;
	float alpha = m_Streak.fullAlpha;
	// Width on screen in pixels; z is negative in front of the eye, hence the minus. With a half
	// width of 960 and a streak 0.5 wide, a drop 240 away covers 2 pixels and one 960 away covers
	// half a pixel.
	const float pixels = -(m_flHalfViewWidth * width) / start.z;
	if (pixels < 1.0f)
	{
		// Thinner than a pixel: one pixel wide, and fainter by as much.
		alpha = std::pow(m_Streak.alpha * pixels, m_Streak.alphaPower);
		// The inverse of the formula above for exactly one pixel: at distance 960 with a half
		// width of 960 the streak becomes 1 unit wide, and its opacity falls from about 0.48 to
		// 0.28.
		width = -start.z / m_flHalfViewWidth;
	}
	const float colour[4] = {1.0f, 1.0f, 1.0f, alpha};
	FX_DrawTrailSegment(builder, start, delta, width, colour, 1.0f, 1.0f);
}

void DrawPrecipitation()
{
	QV_PROFILE_BUDGET("DrawPrecipitation", "Particle/Effect Rendering");
	CUtlVector<CClient_Precipitation*>& list = List();
	for (int i = 0; i < list.Count(); ++i)
		list[i]->Render();
}

// --- whole-world rain on request -------------------------------------------------------------

namespace
{
class CPrecipHack final : public CAutoGameSystem
{
public:
	// Runs at level start and again from Update when the variable is switched on during a level.
	void LevelInitPostEntity() override
	{
		if (r_RainHack.GetInt())
		{
			auto* rain = new CClient_Precipitation;
			// Set before the entity starts to think, since its first Simulate picks material and
			// speed from the type.
			rain->m_nPrecipType = PRECIPITATION_TYPE_RAIN;
			if (rain->InitializeAsClientEntity(nullptr, RENDER_GROUP_TRANSLUCENT))
			{
				// A client-only volume hears of no data; it asks to think as a received one does.
				rain->OnDataChanged(UPDATE_KIND_CREATED);
				m_hRain = rain->GetRefEHandle();
			}
			else
				rain->Release();
		}
		m_bLevelInitialized = true;
	}
	void LevelShutdownPreEntity() override
	{
		if (r_RainHack.GetInt())
			ReleaseRain();
		m_bLevelInitialized = false;
	}
	void Update(float) override
	{
		// Until the level's entities exist, and again after shutdown begins, a set variable must
		// not create the volume.
		if (!m_bLevelInitialized)
			return;
		const bool wanted = r_RainHack.GetInt() != 0;
		// If creation failed the handle stays empty, so this tries again at the next update.
		if (wanted && !Rain())
			LevelInitPostEntity();
		else if (!wanted && Rain())
			ReleaseRain();
	}
	CClient_Precipitation* Rain() const
	{
		return static_cast<CClient_Precipitation*>(ClientEntityFromHandle(m_hRain));
	}

private:
	void ReleaseRain()
	{
		if (C_BaseEntity* rain = ClientEntityFromHandle(m_hRain))
			rain->Release();
		// Emptied after the release so that Rain() answers null and a later request makes a new
		// volume.
		m_hRain = CHandleBase();
	}
	CHandleBase m_hRain;
	bool m_bLevelInitialized = false;
};

CPrecipHack g_PrecipHack;
} // namespace

CClient_Precipitation* PrecipHackEntity() { return g_PrecipHack.Rain(); }
