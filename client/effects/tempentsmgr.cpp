/*
 * Creates, updates and frees the client's short-lived sprites and models, and sets up the effects
 * built from them. An effect resolves its model, takes an entity from the allocators and then
 * fills in its motion, look and die time. Live entities sit in one list, oldest first, with their
 * memory in a pool. Update walks that list each frame, freeing what has ended and putting the rest
 * up for drawing. LevelInit must load the sprite and shell models before the effects that use
 * those handles can show anything, and Clear empties list and pool together. PhysicsProp stands
 * apart: its prop is not kept in the list.
 */
#include "client/effects/tempentsmgr.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "brodel1/bitbuf/bitbuf.h"
#include "brodel1/convar/convar.h"
#include "brodel1/math/mathlib.h"
#include "client/effects/c_localtempentity.h"
#include "client/effects/c_recipientfilter.h"
#include "client/effects/effects.h"
#include "client/effects/particles_simple.h"
#include "client/entry/client_clock.h"
#include "client/entry/client_util.h"
#include "client/entry/engine_interfaces.h"
#include "client/entry/gamesystems.h"
#include "client/physics/c_props.h"
#include "client/view/clientleafsystem.h"
#include "client/view/cliententitylist.h"
#include "platform/brodel0/dbg.h"
#include "platform/engine/engine_client.h"
#include "platform/engine/globalvars.h"
#include "platform/engine/modelinfo.h"
#include "platform/engine/physics_engine.h"
#include "shared/sound/emitsound.h"
#include "shared/sound/soundparams.h"

namespace
{
// The one instance in this file, reached from outside through g_pTempEnts.
CTempEnts g_TempEnts;

// Compared with the engine's GetModelType to tell sprites, which have frames, from studio models,
// which have bodies.
constexpr int kTempentsmgrSpriteModel = 2;
constexpr int kTempentsmgrStudioModel = 3;

// Index 0, a negative index and an absent modelinfo all give null, so the effects need to test
// only the model.
const model_t* ModelByIndex(int index) { return index > 0 && modelinfo ? modelinfo->GetModel(index) : nullptr; }
// 0 for a null model. Users of the count must therefore allow for 0 frames when they divide or
// subtract.
int FrameCount(const model_t* model) { return model && modelinfo ? modelinfo->GetModelFrameCount(model) : 0; }
int TempentsmgrModelType(const model_t* model) { return model && modelinfo ? modelinfo->GetModelType(model) : 0; }

// The model of that name, loaded by the engine when it is new.
const model_t* LoadModel(const char* name) { return engine ? engine->LoadModel(name, false) : nullptr; }

// A position from outside in whole units, kept within the world's reach before
// it becomes an integer.
int WorldUnits(float value)
{
	// Converting a float outside int's range is undefined, hence the limits before the cast. A NaN
	// fails both comparisons and lands on the negative limit.
	return value >= kMaxCoordMagnitude ? int(kMaxCoordMagnitude)
									   : (value > -kMaxCoordMagnitude ? int(value) : -int(kMaxCoordMagnitude));
}

// A random sprite frame of the model.
float RandomFrame(const model_t* model) { return float(Helper_RandomInt(0, std::max(FrameCount(model) - 1, 0))); }

// Each value is narrowed to a byte, so 256 would become 0; callers with computed values must limit
// them first, as TempSprite does.
void SetColour(C_LocalTempEntity* temp, int r, int g, int b, int a)
{
	temp->SetRenderColor(uint8_t(r), uint8_t(g), uint8_t(b), uint8_t(a));
}

// The hit sounds a bouncing object can make, by its material bit.
const char* BounceSound(int hitSound)
{
	// Matches exactly one bit. A value with two bits set, such as 3, falls to the default and
	// stays silent.
	switch (hitSound)
	{
	case 1: return "Bounce.Glass";
	case 2: return "Bounce.Metal";
	case 4: return "Bounce.Flesh";
	case 8: return "Bounce.Wood";
	case 16: return "Bounce.Shrapnel";
	case 32: return "Bounce.Shell";
	case 64: return "Bounce.Concrete";
	case 128: return "Bounce.ShotgunShell";
	default: return nullptr;
	}
}

// Shared by the two bubble effects: a rising, wobbling sprite of the model.
void SetUpBubble(C_LocalTempEntity* temp, const model_t* model, float speed, float& rise)
{
	temp->m_nTempFlags |= TEMPENT_SINEWAVE;
	// The current position becomes the centre of the wobble, so the entity must already be placed
	// when this runs.
	const Vector origin = temp->GetLocalOrigin();
	temp->m_vecSineBase[0] = origin.x;
	temp->m_vecSineBase[1] = origin.y;
	// Whole radians from -3 to 3, which gives seven possible headings.
	const float angle = float(Helper_RandomInt(-3, 3));
	// Handed back because the callers divide the remaining height by it to get the lifetime; it is
	// at least 80, so that division is sound.
	rise = float(Helper_RandomInt(80, 140));
	temp->m_vecVelocity = Vector(std::cos(angle) * speed, std::sin(angle) * speed, rise);
	temp->m_flFrame = RandomFrame(model);
	temp->m_nRenderMode = 4;
}
} // namespace

ITempEnts* g_pTempEnts = &g_TempEnts;

ConVar cl_ejectbrass("cl_ejectbrass", "1", 0);
// Upper limit on the pieces of one BreakModel call, whether the count was given or estimated.
ConVar func_break_max_pieces("func_break_max_pieces", "15", 0x2080);

// Blocks are the size of one entity. The pool hands out raw memory only, so constructors and
// destructors are called by hand below.
CTempEnts::CTempEnts() : m_Pool(sizeof(C_LocalTempEntity), 25, CMemoryPool::GROW_SLOW, "CTempEnts::m_Pool") {}

CTempEnts::~CTempEnts() { Clear(); }

// Only nulls the handles and empties the list; the models are loaded in LevelInit. Until then a
// null handle makes an allocation fail or EjectBrass return.
void CTempEnts::Init()
{
	std::fill(std::begin(m_hMuzzleSprites), std::end(m_hMuzzleSprites), nullptr);
	std::fill(std::begin(m_hAR2MuzzleSprites), std::end(m_hAR2MuzzleSprites), nullptr);
	std::fill(std::begin(m_hShellModels), std::end(m_hShellModels), nullptr);
	std::fill(std::begin(m_hCombineMuzzleSprites), std::end(m_hCombineMuzzleSprites), nullptr);
	Clear();
}

void CTempEnts::Shutdown() { LevelShutdown(); }

void CTempEnts::LevelInit()
{
	static const char* const muzzle[] = {"sprites/ar2_muzzle1.vmt", "sprites/muzzleflash4.vmt",
										 "sprites/muzzleflash4.vmt"};
	static const char* const ar2[] = {"sprites/ar2_muzzle1b.vmt", "sprites/ar2_muzzle2b.vmt",
									  "sprites/ar2_muzzle3b.vmt", "sprites/ar2_muzzle4b.vmt"};
	static const char* const combine[] = {"effects/combinemuzzle1.vmt", "effects/combinemuzzle2.vmt"};
	// The order is the shellType that EjectBrass indexes with: 0 shell, 1 rifle shell, 2 shotgun
	// shell.
	static const char* const shells[] = {"models/weapons/shell.mdl", "models/weapons/rifleshell.mdl",
										 "models/weapons/shotgun_shell.mdl"};
	// The loop bounds repeat the lengths of the name tables above and must change with them.
	for (int i = 0; i < 3; ++i)
		m_hMuzzleSprites[i] = LoadModel(muzzle[i]);
	for (int i = 0; i < 4; ++i)
		m_hAR2MuzzleSprites[i] = LoadModel(ar2[i]);
	for (int i = 0; i < 2; ++i)
		m_hCombineMuzzleSprites[i] = LoadModel(combine[i]);
	for (int i = 0; i < 3; ++i)
		m_hShellModels[i] = LoadModel(shells[i]);
}

void CTempEnts::LevelShutdown() { Clear(); }

// Frees the entities while walking but leaves the list nodes alone, so the indices stay valid
// until RemoveAll drops them together at the end.
void CTempEnts::Clear()
{
	for (auto i = m_LiveList.Head(); m_LiveList.IsValidIndex(i); i = m_LiveList.Next(i))
	{
		C_LocalTempEntity* temp = m_LiveList[i];
		// Must come before the destructor: the leaf system would otherwise go on holding an entity
		// that no longer exists.
		temp->RemoveFromLeafSystem();
		temp->~C_LocalTempEntity();
		m_Pool.Free(temp);
	}
	m_LiveList.RemoveAll();
}

// --- allocation ---------------------------------------------------------------------------------

C_LocalTempEntity* CTempEnts::NewTempEnt(const model_t* model)
{
	// The cap is on live entities, checked before the pool is touched; the two public allocators
	// decide how to report a refusal.
	if (m_LiveList.Count() >= MAX_LIVE_TEMPENTS)
		return nullptr;
	void* memory = m_Pool.Alloc(sizeof(C_LocalTempEntity));
	if (!memory)
		return nullptr;
	auto* temp = ::new (memory) C_LocalTempEntity;
	// Adding at the tail keeps the list in order of age, which FreeOldestLowPriority relies on.
	m_LiveList.AddToTail(temp);
	temp->Prepare(model, ClientCurTime());
	return temp;
}

// Gives up when the list is full, without displacing anything. Null means a missing model or no
// room, and callers must check for it.
C_LocalTempEntity* CTempEnts::AllocTempEnt(const Vector& origin, const model_t* model)
{
	if (!model)
	{
		DevWarning(1, "Can't create temporary entity with NULL model!\n");
		return nullptr;
	}
	C_LocalTempEntity* temp = NewTempEnt(model);
	if (!temp)
	{
		DevWarning(1, "Overflow %d temporary ents!\n", MAX_LIVE_TEMPENTS);
		return nullptr;
	}
	temp->m_bHighPriority = false;
	temp->SetAbsOrigin(origin);
	temp->m_nRenderGroup = RENDER_GROUP_OTHER;
	temp->AddToLeafSystem();
	return temp;
}

C_LocalTempEntity* CTempEnts::AllocHighPriorityTempEnt(const Vector& origin, const model_t* model)
{
	if (!model)
	{
		DevWarning(1, "temporary ent model invalid\n");
		return nullptr;
	}
	C_LocalTempEntity* temp = NewTempEnt(model);
	// Makes room by dropping one ordinary entity and trying once more. If the list holds only
	// high-priority entities nothing is dropped, and the request fails like an ordinary one.
	if (!temp && FreeOldestLowPriority())
		temp = NewTempEnt(model);
	if (!temp)
	{
		DevWarning(1, "Couldn't alloc a high priority TENT (max %i)!\n", MAX_LIVE_TEMPENTS);
		return nullptr;
	}
	temp->m_bHighPriority = true;
	temp->SetLocalOrigin(origin);
	temp->m_nRenderGroup = RENDER_GROUP_OTHER;
	temp->AddToLeafSystem();
	return temp;
}

bool CTempEnts::FreeOldestLowPriority()
{
	for (auto i = m_LiveList.Head(); m_LiveList.IsValidIndex(i); i = m_LiveList.Next(i))
	{
		// The walk starts at the oldest, so the first ordinary entity met is the oldest one.
		if (!m_LiveList[i]->m_bHighPriority)
		{
			// The index is dead after this, so the function returns instead of stepping on from
			// it.
			FreeTempEnt(i);
			return true;
		}
	}
	return false;
}

void CTempEnts::FreeTempEnt(unsigned short index)
{
	// The pointer is fetched before the node is removed, since the index no longer leads to it
	// afterwards.
	C_LocalTempEntity* temp = m_LiveList[index];
	m_LiveList.Remove(index);
	temp->RemoveFromLeafSystem();
	temp->~C_LocalTempEntity();
	m_Pool.Free(temp);
}

bool CTempEnts::AddToVisibleSet(C_LocalTempEntity* temp)
{
	// The only way to fail: an entity without a model cannot be drawn.
	if (!temp->GetModel())
		return false;
	temp->DetachFromEntityList();
	temp->AddToLeafSystem();
	return true;
}

// --- the frame ----------------------------------------------------------------------------------

void CTempEnts::Update()
{
	if (m_LiveList.Count() == 0 || (engine && !engine->IsInGame()))
		return;
	// Runs 0 to 31 and round again, and advances even on a paused frame.
	m_nFrameCounter = (m_nFrameCounter + 1) % 32;
	const float frameTime = ClientFrameTime();
	// Returns before any entity's Frame is called or its end is checked, so nothing moves or is
	// removed while time stands still.
	if (frameTime == 0.0f)
	{
		// Paused: everything stays where it is, and drawn.
		ForEachLive([this](C_LocalTempEntity* temp) { AddToVisibleSet(temp); });
		return;
	}
	for (auto i = m_LiveList.Head(); m_LiveList.IsValidIndex(i);)
	{
		// Taken before the entity can be freed, because freeing removes the node the walk stands
		// on.
		const auto next = m_LiveList.Next(i);
		C_LocalTempEntity* temp = m_LiveList[i];
		// Frame runs only for active entities, and a false from it ends the entity. What survives
		// goes on to the visible set in the next branch.
		if (!temp->IsActive() || !temp->Frame(frameTime, m_nFrameCounter))
			FreeTempEnt(i);
		else if (!AddToVisibleSet(temp) && !(temp->m_nTempFlags & TEMPENT_PERSIST))
		{
			temp->m_flDieTime = ClientCurTime();
			temp->m_nTempFlags &= ~TEMPENT_FADEOUT;
			FreeTempEnt(i);
		}
		i = next;
	}
}

// --- the effects --------------------------------------------------------------------------------

void CTempEnts::BloodSprite(const Vector& origin, int r, int g, int b, int a, int sprayModelIndex, int, float size)
{
	const model_t* model = ModelByIndex(sprayModelIndex);
	if (!model)
		return;
	// High priority, so blood still appears when ordinary debris has filled the list.
	C_LocalTempEntity* temp = AllocHighPriorityTempEnt(origin, model);
	if (!temp)
		return;
	const int frames = FrameCount(model);
	temp->m_nRenderMode = 2;
	temp->m_nRenderFX = 19;
	temp->m_flSpriteScale = Helper_RandomFloat(size * 0.04f, size * (1.0f / 35.0f));
	temp->m_nTempFlags = TEMPENT_SPRANIMATE;
	SetColour(temp, r, g, b, a);
	temp->m_nRenderAmount = a;
	temp->m_vecVelocity = Vector(0, 0, 0);
	// Four times the frame count per second, so the animation takes a quarter of a second whatever
	// its length: 10 frames play at 40 a second.
	temp->m_flFrameRate = float(frames) * 4.0f;
	temp->m_flFrame = 0.0f;
	// With no frames the rate is 0; the test avoids dividing by it and lets the sprite expire at
	// once.
	temp->m_flDieTime = ClientCurTime() + (temp->m_flFrameRate > 0.0f ? float(frames) / temp->m_flFrameRate : 0.0f);
	temp->m_flFrameMax = float(frames - 1);
	temp->SetLocalAngles(QAngle(0, 0, float(Helper_RandomInt(0, 360))));
}

void CTempEnts::RicochetSprite(const Vector& origin, const model_t* model, float, float scale)
{
	C_LocalTempEntity* temp = AllocTempEnt(origin, model);
	if (!temp)
		return;
	temp->m_nRenderMode = 3;
	temp->m_nRenderFX = 14;
	SetColour(temp, 255, 255, 255, 200);
	temp->m_nRenderAmount = 200;
	temp->m_flSpriteScale = scale;
	temp->m_nTempFlags = TEMPENT_FADEOUT;
	temp->m_vecVelocity = Vector(0, 0, 0);
	temp->m_flFadeSpeed = 8.0f;
	temp->m_flDieTime = ClientCurTime();
	temp->m_flFrame = 0.0f;
	// Eight possible turns in steps of 45 degrees, from 0 to 315.
	temp->SetLocalAngles(QAngle(0, 0, float(45 * Helper_RandomInt(0, 7))));
}

void CTempEnts::EjectBrass(const Vector& position, const QAngle& gunAngles, const QAngle& shellAngles, int shellType)
{
	// The range test stands before the array access, and order matters: an unknown type must not
	// index the table. A model that did not load ends the call without the allocator's warning.
	if (cl_ejectbrass.GetInt() == 0 || shellType < 0 || shellType > 2 || !m_hShellModels[shellType])
		return;
	C_LocalTempEntity* temp = AllocTempEnt(position, m_hShellModels[shellType]);
	if (!temp)
		return;
	temp->SetBody(0);
	// The values are the codes BounceSound knows: 128 for a shotgun shell, 32 for other shells.
	// PlaySound also uses them to recognise a shell.
	temp->m_nHitSound = shellType == 2 ? 128 : 32;
	temp->m_nTempFlags |= TEMPENT_GRAVITY | TEMPENT_ROTATE | TEMPENT_COLLIDEWORLD | TEMPENT_FADEOUT;
	temp->m_vecAngularVelocity =
		Vector{Helper_RandomFloat(-1024, 1024), Helper_RandomFloat(-1024, 1024), Helper_RandomFloat(-1024, 1024)};
	temp->SetLocalAngles(shellAngles);
	temp->m_nRenderMode = 0;
	temp->m_nRenderAmount = 255;
	Vector forward;
	// Roll is dropped; only the pitch and yaw of gunAngles steer the throw, while shellAngles
	// gives the shell's own starting pose.
	AnglesToVectors(QAngle(gunAngles.x, gunAngles.y, 0.0f), &forward, nullptr, nullptr);
	const float speed = Helper_RandomFloat(150.0f, 200.0f);
	const float x = Helper_RandomFloat(-64, 64);
	const float y = Helper_RandomFloat(-64, 64);
	const float z = Helper_RandomFloat(0, 64);
	// 150 to 200 units a second forward, plus sideways scatter either way and a z push that is
	// never downward.
	temp->m_vecVelocity = forward * speed + Vector(x, y, z);
	temp->m_flDieTime = ClientCurTime() + 1.0f + Helper_RandomFloat(0.0f, 1.0f);
}

C_LocalTempEntity* CTempEnts::SpawnTempModel(const model_t* model, const Vector& origin, const QAngle& angles,
											 const Vector& velocity, float life, uint32_t flags)
{
	// The manager keeps ownership. The returned pointer lets a caller adjust the entity, but it
	// dies when the entity expires or is displaced.
	C_LocalTempEntity* temp = AllocTempEnt(origin, model);
	if (!temp)
		return nullptr;
	temp->SetLocalAngles(angles);
	temp->SetBody(0);
	temp->m_nTempFlags |= flags;
	temp->m_vecAngularVelocity =
		Vector{Helper_RandomFloat(-255, 255), Helper_RandomFloat(-255, 255), Helper_RandomFloat(-255, 255)};
	temp->m_nRenderMode = 0;
	temp->m_nRenderAmount = 255;
	temp->m_vecVelocity = velocity;
	temp->m_flDieTime = ClientCurTime() + life;
	return temp;
}

void CTempEnts::BreakModel(const Vector& origin, const QAngle& angles, const Vector& size, const Vector& velocity,
						   float randomization, float life, int count, int modelIndex, uint8_t flags)
{
	const model_t* model = ModelByIndex(modelIndex);
	if (!model)
		return;
	const int most = func_break_max_pieces.GetInt();
	// A count of 0 asks for an estimate from half the box's surface: 24 by 24 by 24 gives (48 * 24
	// + 576) / 432 = 4 pieces.
	if (count == 0)
	{
		// A box from the network can be any size: the estimate is capped before it becomes a count.
		const float estimate = ((size.y + size.x) * size.z + size.y * size.x) / 432.0f;
		// Comparing as floats first keeps a huge size out of the int conversion. A negative or NaN
		// estimate gives 0 pieces.
		count = estimate >= float(most) ? most : (estimate > 0.0f ? int(estimate) : 0);
	}
	// Applies to a given count as well. A negative count passes through and the loop simply does
	// not run.
	count = std::min(count, most);
	// Keeps the bits for glass, metal, flesh, wood and concrete. 0x10 and 0x20 are masked out
	// because in these flags they mean a smoke trail and translucency, not the sounds with the
	// same values.
	const int hitSound = flags & 0x4F;
	const int frames = FrameCount(model);
	const int type = TempentsmgrModelType(model);
	Matrix3x4 transform;
	AnglesToMatrixWithPosition(angles, origin, transform);
	for (int i = 0; i < count; ++i)
	{
		const Vector local{Helper_RandomFloat(-0.5f, 0.5f) * size.x, Helper_RandomFloat(-0.5f, 0.5f) * size.y,
						   Helper_RandomFloat(-0.5f, 0.5f) * size.z};
		Vector position;
		// The random point is chosen in the box's own axes and then turned and moved, so the
		// pieces fill the box as it stands in the world.
		MatrixTransformPoint(local, transform, position);
		C_LocalTempEntity* temp = AllocTempEnt(position, model);
		if (!temp)
			break;
		temp->m_nHitSound = hitSound;
		// Pieces vary by frame for a sprite and by body for a studio model; max keeps the range
		// valid when the count is 0.
		if (type == kTempentsmgrSpriteModel)
			temp->m_flFrame = float(Helper_RandomInt(0, std::max(frames - 1, 0)));
		else if (type == kTempentsmgrStudioModel)
			temp->SetBody(Helper_RandomInt(0, std::max(frames - 1, 0)));
		temp->m_nTempFlags |= TEMPENT_FADEOUT | TEMPENT_COLLIDEWORLD | TEMPENT_SLOWGRAVITY;
		// 200 of 256 values pass, so about 78 percent of the pieces tumble.
		if (Helper_RandomInt(0, 255) < 200)
		{
			temp->m_nTempFlags |= TEMPENT_ROTATE;
			temp->m_vecAngularVelocity =
				Vector{Helper_RandomFloat(-256, 255), Helper_RandomFloat(-256, 255), Helper_RandomFloat(-256, 255)};
		}
		// With 0x10 set, about 39 percent of the pieces trail smoke. The draw comes first in the
		// test, so a random number is used with or without the flag.
		if (Helper_RandomInt(0, 255) < 100 && (flags & 0x10))
			temp->m_nTempFlags |= TEMPENT_SMOKETRAIL;
		// Glass alone, or the translucent flag, gives half-transparent pieces with a bounce factor
		// of 0.3; others are opaque and keep the bounce factor they had.
		if (hitSound == 1 || (flags & 0x20))
		{
			temp->m_nRenderMode = 2;
			temp->SetRenderColor(255, 255, 255, 128);
			temp->m_nRenderAmount = 128;
			temp->m_flBounceFactor = 0.3f;
		}
		else
		{
			temp->m_nRenderMode = 0;
			temp->m_nRenderAmount = 255;
		}
		const float r = randomization;
		// Scatter on x and y goes both ways, but on z only upward.
		temp->m_vecVelocity =
			velocity + Vector{Helper_RandomFloat(-r, r), Helper_RandomFloat(-r, r), Helper_RandomFloat(0, r)};
		// Up to a second extra per piece, so the pile does not vanish all at once.
		temp->m_flDieTime = ClientCurTime() + life + Helper_RandomFloat(0.0f, 1.0f);
	}
}

void CTempEnts::Bubbles(const Vector& mins, const Vector& maxs, float height, int modelIndex, int count, float speed)
{
	const model_t* model = ModelByIndex(modelIndex);
	for (int i = 0; i < count; ++i)
	{
		// The corners are limited to the world's reach before becoming the integer bounds of the
		// draw.
		const Vector position{float(Helper_RandomInt(WorldUnits(mins.x), WorldUnits(maxs.x))),
							  float(Helper_RandomInt(WorldUnits(mins.y), WorldUnits(maxs.y))),
							  float(Helper_RandomInt(WorldUnits(mins.z), WorldUnits(maxs.z)))};
		// No model test is needed above: a null model is refused here, and the first refusal ends
		// the effect.
		C_LocalTempEntity* temp = AllocTempEnt(position, model);
		if (!temp)
			return;
		float rise = 0.0f;
		SetUpBubble(temp, model, speed, rise);
		// The climb left, over the speed, less a tenth of a second: with a height of 200, a start
		// 50 up and a rise of 100, that is 150 / 100 - 0.1 = 1.4 s.
		temp->m_flDieTime = ClientCurTime() + (height - (position.z - mins.z)) / rise - 0.1f;
		temp->m_flSpriteScale = 1.0f / Helper_RandomFloat(4.0f, 16.0f);
		SetColour(temp, 255, 255, 255, 192);
	}
}

void CTempEnts::BubbleTrail(const Vector& start, const Vector& end, float waterHeight, int modelIndex, int count,
							float speed)
{
	const model_t* model = ModelByIndex(modelIndex);
	for (int i = 0; i < count; ++i)
	{
		// Bubbles are strewn at random along the line, not evenly, so a small count can leave
		// gaps.
		const Vector position = start + (end - start) * Helper_RandomFloat(0.0f, 1.0f);
		C_LocalTempEntity* temp = AllocTempEnt(position, model);
		if (!temp)
			return;
		float rise = 0.0f;
		SetUpBubble(temp, model, speed, rise);
		// The time to reach the water's surface from this bubble's own height. A point above the
		// surface gives a time already past.
		temp->m_flDieTime = ClientCurTime() + (waterHeight - position.z) / rise - 0.1f;
		temp->m_flSpriteScale = 1.0f / Helper_RandomFloat(4.0f, 8.0f);
		SetColour(temp, 255, 255, 255, 192);
	}
}

// Restyles a sprite that already exists; accepting null lets a caller pass an allocation's result
// straight in.
void CTempEnts::SpriteExplode(C_LocalTempEntity* temp, float scale, int flags)
{
	if (!temp)
		return;
	int alpha = 180;
	// 0x1 asks for an opaque sprite and overrides 0x10, which only chooses between modes 4 and 5.
	if (flags & 0x1)
	{
		temp->m_nRenderMode = 0;
		alpha = 255;
	}
	else
	{
		temp->m_nRenderMode = (flags & 0x10) ? 4 : 5;
	}
	if (flags & 0x20)
		temp->SetLocalAngles(QAngle(0, 0, float(Helper_RandomInt(0, 360))));
	temp->m_nRenderFX = 0;
	temp->m_vecVelocity = Vector(0, 0, 8);
	SetColour(temp, 255, 255, 255, alpha);
	// Relative to the present position, so calling this twice on a sprite would lift it 20 units.
	temp->SetLocalOrigin(temp->GetLocalOrigin() + Vector(0, 0, 10));
	temp->m_flSpriteScale = scale;
}

void CTempEnts::FizzEffect(C_BaseEntity* entity, int modelIndex, int density, int current)
{
	const model_t* model = ModelByIndex(modelIndex);
	if (!entity || !entity->GetModel() || !model || !modelinfo)
		return;
	Vector mins, maxs;
	modelinfo->GetModelBounds(entity->GetModel(), mins, maxs);
	const float height = maxs.z - mins.z;
	// The entity's yaw in radians gives the direction of the current; its strength sets the
	// sideways speed, and a negative one reverses it.
	const float yaw = entity->GetLocalAngles().y * float(M_PI / 180.0);
	const float sideX = std::cos(yaw) * float(current);
	const float sideY = std::sin(yaw) * float(current);
	// Runs density + 1 times, so a density of 0 still makes one bubble.
	for (int i = 0; i <= density; ++i)
	{
		const Vector position{mins.x + float(Helper_RandomInt(0, std::max(int(maxs.x - mins.x) - 1, 0))),
							  mins.y + float(Helper_RandomInt(0, std::max(int(maxs.y - mins.y) - 1, 0))), mins.z};
		C_LocalTempEntity* temp = AllocTempEnt(position, model);
		if (!temp)
			return;
		temp->m_nTempFlags |= TEMPENT_SINEWAVE;
		temp->m_vecSineBase[0] = position.x;
		temp->m_vecSineBase[1] = position.y;
		const float rise = float(Helper_RandomInt(80, 140));
		temp->m_vecVelocity = Vector(sideX, sideY, rise);
		// Bubbles start at the bottom and climb the model's full height: 160 units at 80 a second
		// gives 2 - 0.1 = 1.9 s.
		temp->m_flDieTime = ClientCurTime() + height / rise - 0.1f;
		temp->m_flFrame = RandomFrame(model);
		temp->m_flSpriteScale = 1.0f / Helper_RandomFloat(2.0f, 5.0f);
		temp->m_nRenderMode = 4;
		SetColour(temp, 255, 255, 255, 255);
	}
}

C_LocalTempEntity* CTempEnts::DefaultSprite(const Vector& origin, int spriteIndex, float frameRate)
{
	// No sprite is made while time stands still, and callers get the same null as when allocation
	// fails.
	if (ClientFrameTime() == 0.0f)
		return nullptr;
	const model_t* model = ModelByIndex(spriteIndex);
	// Also catches a bad index, because the type of a null model is 0.
	if (TempentsmgrModelType(model) != kTempentsmgrSpriteModel)
	{
		DevWarning(1, "No Sprite %d!\n", spriteIndex);
		return nullptr;
	}
	C_LocalTempEntity* temp = AllocTempEnt(origin, model);
	if (!temp)
		return nullptr;
	const int frames = FrameCount(model);
	temp->m_nTempFlags |= TEMPENT_SPRANIMATE;
	temp->m_flSpriteScale = 1.0f;
	temp->m_flFrameMax = float(frames - 1);
	// A rate of 0 means the default of 10, which also keeps the division for the die time from
	// dividing by zero.
	temp->m_flFrameRate = frameRate != 0.0f ? frameRate : 10.0f;
	temp->m_flFrame = 0.0f;
	// One pass through the animation: 15 frames at 10 a second last 1.5 s.
	temp->m_flDieTime = ClientCurTime() + float(frames) / temp->m_flFrameRate;
	return temp;
}

void CTempEnts::SmokeSprite(C_LocalTempEntity* temp, float scale)
{
	if (!temp)
		return;
	temp->m_nRenderMode = 4;
	temp->m_nRenderFX = 0;
	temp->m_vecVelocity = Vector(0, 0, 30);
	// One draw for the three channels keeps the smoke a neutral dark grey.
	const int grey = Helper_RandomInt(20, 35);
	SetColour(temp, grey, grey, grey, 255);
	temp->SetLocalOrigin(temp->GetLocalOrigin() + Vector(0, 0, 20));
	temp->m_flSpriteScale = scale;
	// Assigned, so earlier flags go, including the TEMPENT_SPRANIMATE that DefaultSprite sets.
	temp->m_nTempFlags = TEMPENT_WINDDRIFT;
}

C_LocalTempEntity* CTempEnts::TempSprite(const Vector& origin, const Vector& velocity, float scale, int modelIndex,
										 int renderMode, int renderFx, float alpha, float life, uint32_t flags,
										 const Vector& normal)
{
	// Index 0 is taken as no sprite wanted and stays quiet; any other index without a model warns.
	if (modelIndex == 0)
		return nullptr;
	const model_t* model = ModelByIndex(modelIndex);
	if (!model)
	{
		Warning("No model %d!\n", modelIndex);
		return nullptr;
	}
	C_LocalTempEntity* temp = AllocTempEnt(origin, model);
	if (!temp)
		return nullptr;
	const int frames = FrameCount(model);
	// Scales 0 to 1 up to 0 to 255 and truncates: 0.5 becomes 127.
	const int amount = int(alpha * 255.0f);
	temp->m_flFrameMax = float(frames - 1);
	temp->m_flFrameRate = 10.0f;
	temp->m_nRenderMode = renderMode;
	temp->m_nRenderFX = renderFx;
	temp->m_flSpriteScale = scale;
	temp->m_nRenderAmount = amount;
	temp->m_vecFadeNormal = normal;
	// Limited here because SetColour narrows to a byte, where 300 would turn into 44;
	// m_nRenderAmount keeps the unlimited value.
	SetColour(temp, 255, 255, 255, std::clamp(amount, 0, 255));
	temp->m_nTempFlags |= flags;
	temp->m_vecVelocity = velocity;
	// A life of 0 means one second plus a tenth per frame: 20 frames last 3 s.
	temp->m_flDieTime = ClientCurTime() + (life != 0.0f ? life : 1.0f + float(frames) * 0.1f);
	temp->m_flFrame = 0.0f;
	return temp;
}

void CTempEnts::AttachTentToPlayer(int player, int modelIndex, float heightOffset, float life)
{
	const int maxClients = g_engineGlobals ? g_engineGlobals->maxClients : 1;
	// Both ends are allowed, 0 and maxClients. Without engine globals the limit is 1.
	if (player < 0 || player > maxClients)
	{
		Warning("Bad client in AttachTentToPlayer()!\n");
		return;
	}
	C_BaseEntity* entity = g_EntityList.GetBaseEntity(player);
	if (!entity)
	{
		Warning("Couldn't get IClientEntity for %i\n", player);
		return;
	}
	const model_t* model = ModelByIndex(modelIndex);
	if (!model)
	{
		Warning("No model %d!\n", modelIndex);
		return;
	}
	C_LocalTempEntity* temp = AllocHighPriorityTempEnt(entity->GetAbsOrigin() + Vector(0, 0, heightOffset), model);
	if (!temp)
	{
		Warning("No temp ent.\n");
		return;
	}
	temp->m_nRenderMode = 0;
	SetColour(temp, 255, 255, 255, 255);
	temp->m_nRenderAmount = 255;
	temp->m_nRenderFX = 14;
	temp->m_nAttachedPlayer = int16_t(player);
	// Kept beside the player number, since the starting position alone says nothing about where to
	// sit once the player moves.
	temp->m_vecAttachOffset = Vector(0, 0, heightOffset);
	temp->m_flDieTime = ClientCurTime() + life;
	// KillAttachedTents finds its entities by TEMPENT_PLYRATTACHMENT, so the flag and the player
	// number must be set together.
	temp->m_nTempFlags |= TEMPENT_PLYRATTACHMENT | TEMPENT_PERSIST;
	temp->m_flFrame = 0.0f;
	// A sprite loops its frames for the whole life; other models stay on frame 0.
	if (TempentsmgrModelType(model) == kTempentsmgrSpriteModel)
	{
		temp->m_flFrameMax = float(FrameCount(model) - 1);
		temp->m_nTempFlags |= TEMPENT_SPRANIMATE | TEMPENT_SPRANIMATELOOP;
		temp->m_flFrameRate = 10.0f;
	}
	else
	{
		temp->m_flFrameMax = 0.0f;
	}
}

void CTempEnts::KillAttachedTents(int player)
{
	const int maxClients = g_engineGlobals ? g_engineGlobals->maxClients : 1;
	if (player < 0 || player > maxClients)
	{
		Warning("Bad client in KillAttachedTents()!\n");
		return;
	}
	const float now = ClientCurTime();
	ForEachLive(
		[player, now](C_LocalTempEntity* temp)
		{
			// Tests the flag before trusting the player number, then only sets the die time. The
			// entity is not freed here; ending it is left to the frame update.
			if ((temp->m_nTempFlags & TEMPENT_PLYRATTACHMENT) && temp->m_nAttachedPlayer == player)
				temp->m_flDieTime = now;
		});
}

void CTempEnts::SpriteSpray(const Vector& origin, const Vector& direction, int modelIndex, int count, int speed,
							int noise)
{
	const model_t* model = ModelByIndex(modelIndex);
	if (!model)
	{
		Warning("No model %d!\n", modelIndex);
		return;
	}
	// Noise is a percentage: 40 gives up to 0.4 either way on x and y and up to 0.6 upward on z.
	// From about 67 on, the z spread stays at 1.
	const float n = float(noise) / 100.0f;
	const float zSpread = std::min(1.0f, n * 1.5f);
	for (int i = 0; i < count; ++i)
	{
		C_LocalTempEntity* temp = AllocTempEnt(origin, model);
		if (!temp)
			return;
		temp->m_nRenderMode = 4;
		SetColour(temp, 255, 255, 255, 255);
		temp->m_nRenderAmount = 255;
		temp->m_nRenderFX = 14;
		temp->m_flSpriteScale = 0.5f;
		temp->m_nTempFlags |= TEMPENT_FADEOUT | TEMPENT_SLOWGRAVITY;
		temp->m_flFadeSpeed = 2.0f;
		// Each sprite's speed varies by a fifth either way: 100 becomes 80 to 120.
		const float s = Helper_RandomFloat(float(speed) * 0.8f, float(speed) * 1.2f);
		temp->m_vecVelocity =
			Vector{(direction.x + Helper_RandomFloat(-n, n)) * s, (direction.y + Helper_RandomFloat(-n, n)) * s,
				   (direction.z + Helper_RandomFloat(0.0f, zSpread)) * s};
		temp->m_flDieTime = ClientCurTime() + 0.35f;
		temp->m_flFrame = RandomFrame(model);
	}
}

void CTempEnts::SpriteTrail(const Vector& start, const Vector& end, int modelIndex, int count, float life,
							float size, float amplitude, int brightness, float speed)
{
	const model_t* model = ModelByIndex(modelIndex);
	if (!model)
	{
		Warning("No model %d!\n", modelIndex);
		return;
	}
	Vector direction = end - start;
	NormalizeVector(direction);
	const int frames = FrameCount(model);
	// With a count of 3 the sprites stand at 0, a half and the full distance. The separate case
	// for i = 0 keeps a count of 1 from dividing zero by zero.
	for (int i = 0; i < count; ++i)
	{
		// One sprite sits at the start; more spread evenly to the end.
		const Vector position = i == 0 ? start : start + (end - start) * (float(i) / float(count - 1));
		C_LocalTempEntity* temp = AllocTempEnt(position, model);
		if (!temp)
			return;
		temp->m_nTempFlags |= TEMPENT_SPRCYCLE | TEMPENT_FADEOUT | TEMPENT_COLLIDEWORLD | TEMPENT_SLOWGRAVITY;
		// Along the line at the given speed, plus a random push on each axis of up to about half
		// the amplitude.
		temp->m_vecVelocity = direction * speed + Vector{float(Helper_RandomInt(-127, 128)) * amplitude / 256.0f,
														 float(Helper_RandomInt(-127, 128)) * amplitude / 256.0f,
														 float(Helper_RandomInt(-127, 128)) * amplitude / 256.0f};
		temp->m_flSpriteScale = size;
		temp->m_nRenderMode = 3;
		temp->m_nRenderFX = 14;
		temp->m_nRenderAmount = brightness;
		// Brightness goes only into m_nRenderAmount; the colour keeps the alpha it already had.
		SetColour(temp, 255, 255, 255, temp->GetRenderColor().a);
		temp->m_flFrame = RandomFrame(model);
		temp->m_flFrameMax = float(frames - 1);
		// Up to four seconds are added at random, so the trail thins out gradually.
		temp->m_flDieTime = ClientCurTime() + life + Helper_RandomFloat(0.0f, 4.0f);
	}
}

void CTempEnts::RocketFlare(const Vector& origin)
{
	// When loading fails this is null, and AllocTempEnt below refuses it.
	const model_t* model = LoadModel("sprites/animglow01.vmt");
	C_LocalTempEntity* temp = AllocTempEnt(origin, model);
	if (!temp)
		return;
	temp->m_flFrameMax = float(FrameCount(model) - 1);
	temp->m_nRenderMode = 3;
	temp->m_nRenderFX = 14;
	temp->m_nRenderAmount = 255;
	temp->m_flFrameRate = 1.0f;
	temp->m_flFrame = RandomFrame(model);
	temp->m_flSpriteScale = 1.0f;
	// Lives a hundredth of a second, so a lasting flare needs a new call about every frame.
	temp->m_flDieTime = ClientCurTime() + 0.01f;
}

void CTempEnts::PlaySound(C_LocalTempEntity* temp, float damping)
{
	// A null entity and an unknown hit sound both end up as a null name and return below.
	const char* name = temp ? BounceSound(temp->m_nHitSound) : nullptr;
	if (!name)
		return;
	const bool shell = temp->m_nHitSound == 32 || temp->m_nHitSound == 128;
	const int speed = int(std::fabs(temp->m_vecVelocity.z));
	// A shell falling at 200 or faster is heard every time, a slower one about one time in four.
	// Other pieces are heard one time in six whatever their speed.
	const bool plays = shell ? (speed > 199 || Helper_RandomInt(0, 3) == 0) : Helper_RandomInt(0, 5) == 0;
	if (!plays)
		return;
	SoundScriptParameters script;
	// A damping of 0 or less silences the sound; above that its amount does not change the volume.
	if (!C_BaseEntity::GetParametersForSound(name, script, nullptr) || damping <= 0.0f)
		return;
	EmitSoundParams params;
	params.m_nChannel = script.channel;
	params.m_pSoundName = script.soundname;
	params.m_SoundLevel = script.soundlevel;
	// Grows with vertical speed up to the script's own volume: a shell at 175 plays at half, and
	// from 350 on at full.
	params.m_flVolume = std::min(1.0f, float(speed) / (shell ? 350.0f : 450.0f)) * script.volume;
	// Shells keep the script's pitch; other pieces take a random one from its range about one time
	// in four.
	params.m_nPitch =
		(shell || Helper_RandomInt(0, 3) != 0) ? script.pitch : Helper_RandomInt(script.pitchlow, script.pitchhigh);
	// params holds a pointer to this copy, so it has to stay in scope until EmitSound returns.
	const Vector origin = temp->GetAbsOrigin();
	params.m_pOrigin = &origin;
	C_RecipientFilter nobody;
	C_BaseEntity::EmitSound(nobody, temp->entindex(), params);
}

void CTempEnts::PhysicsProp(int modelIndex, const Vector& origin, const QAngle& angles, const Vector& velocity,
							int flags)
{
	// Created before the model is checked, so each failure below must release the prop before
	// returning.
	C_PhysPropClientside* prop = C_PhysPropClientside::CreateNew();
	if (!prop)
		return;
	const model_t* model = ModelByIndex(modelIndex);
	if (!model)
	{
		Msg("CTempEnts::PhysicsProp: model index %i not found\n", modelIndex);
		prop->Release();
		return;
	}
	prop->SetModelName(GetGameStringPool()->AllocPooledString(modelinfo->GetModelName(model)));
	prop->SetAbsOrigin(origin);
	prop->SetAbsAngles(angles);
	prop->SetSolid(SHAPE_OBB);
	// A prop left to choose its own mode would refuse itself when heavy: the event asks for one the client keeps.
	prop->SetPhysicsMode(PHYSICS_MULTIPLAYER_CLIENTSIDE);
	// Model, place, solidity and physics mode are set before this call. Without a physics object
	// the prop could not take the velocity below, so it is released.
	if (!prop->Initialize() || !prop->VPhysicsGetObject())
	{
		prop->Release();
		return;
	}
	prop->VPhysicsGetObject()->SetVelocity(&velocity, nullptr);
	// Bit 0x1 breaks the prop at once, after the velocity has been given to its physics object.
	if (flags & 0x1)
	{
		prop->SetHealth(0);
		prop->Break();
	}
}
