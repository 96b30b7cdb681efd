/*
 * Splits the temporary-effect manager into an abstract interface, which callers reach through one
 * global pointer, and a concrete class that holds the storage. An effect request takes an object
 * from the pool, appends it to the live list and leaves it there, and the per-frame Update then
 * simulates it and frees it when it ends. The list holds plain pointers into that shared storage,
 * so an object pointer is good only while its entry is live. The order of the interface's virtual
 * methods is part of its contract.
 */
#pragma once
// The legacy temporary-entity manager: a pool of client-only objects (glows,
// blood drops, ricochet flashes, smoke puffs, bubbles, gibs, shells, stuck
// bolts) that live a few seconds, simulated and drawn each frame, and one
// operation per kind of effect that sets a new one up.
#include <cstdint>

#include "brodel1/containers/utllinkedlist.h"
#include "brodel1/math/vector.h"
#include "brodel1/mempool/mempool.h"

class C_BaseEntity;
class C_LocalTempEntity;
struct model_t;

// At most this many objects live at once.
constexpr int MAX_LIVE_TEMPENTS = 500;

// Callers reach these methods by position, so a new virtual goes after the last one, and existing
// ones are neither reordered nor removed. Counting from 0, Init is slot 0, Update is 4 and
// RocketFlare is 24, which puts the two reserved methods at 25 and 26 and PlaySound at 27.
class ITempEnts
{
public:
	virtual void Init() = 0;
	virtual void Shutdown() = 0;
	virtual void LevelInit() = 0;
	virtual void LevelShutdown() = 0;
	// Once a frame: simulates every live object and frees the ones that end.
	virtual void Update() = 0;
	virtual void Clear() = 0;

	virtual void BloodSprite(const Vector& origin, int r, int g, int b, int a, int sprayModelIndex,
							 int dropModelIndex, float size) = 0;
	virtual void RicochetSprite(const Vector& origin, const model_t* model, float life, float scale) = 0;
	// Flash kinds 0 to 5; entityIndex is the render view's value for the flash.
	virtual void MuzzleFlash(const Vector& origin, const QAngle& angles, int type, int entityIndex,
							 bool firstPerson) = 0;
	// A flash that follows an entity's attachment (numbered from 1).
	virtual void MuzzleFlashAttached(int type, int entityIndex, int attachment, bool firstPerson) = 0;
	virtual void EjectBrass(const Vector& position, const QAngle& gunAngles, const QAngle& shellAngles,
							int shellType) = 0;
	// The returned object still belongs to the manager, and Update may free it once its life ends.
	// A caller can adjust it straight away but should not keep the pointer across frames.
	virtual C_LocalTempEntity* SpawnTempModel(const model_t* model, const Vector& origin, const QAngle& angles,
											  const Vector& velocity, float life, uint32_t flags) = 0;
	// Flags are 8 bits wide here, against 32 in SpawnTempModel and TempSprite. A larger value is
	// cut silently: 0x104 arrives as 0x04.
	virtual void BreakModel(const Vector& origin, const QAngle& angles, const Vector& size, const Vector& velocity,
							float randomization, float life, int count, int modelIndex, uint8_t flags) = 0;
	virtual void Bubbles(const Vector& mins, const Vector& maxs, float height, int modelIndex, int count,
						 float speed) = 0;
	virtual void BubbleTrail(const Vector& start, const Vector& end, float waterHeight, int modelIndex, int count,
							 float speed) = 0;
	// Works on an object that already exists, such as one returned by DefaultSprite or TempSprite,
	// and so returns nothing.
	virtual void SpriteExplode(C_LocalTempEntity* temp, float scale, int flags) = 0;
	virtual void FizzEffect(C_BaseEntity* entity, int modelIndex, int density, int current) = 0;
	virtual C_LocalTempEntity* DefaultSprite(const Vector& origin, int spriteIndex, float frameRate) = 0;
	virtual void SmokeSprite(C_LocalTempEntity* temp, float scale) = 0;
	virtual C_LocalTempEntity* TempSprite(const Vector& origin, const Vector& velocity, float scale, int modelIndex,
										  int renderMode, int renderFx, float alpha, float life, uint32_t flags,
										  const Vector& normal) = 0;
	virtual void AttachTentToPlayer(int player, int modelIndex, float heightOffset, float life) = 0;
	virtual void KillAttachedTents(int player) = 0;
	virtual void SpriteSpray(const Vector& origin, const Vector& direction, int modelIndex, int count, int speed,
							 int noise) = 0;
	virtual void SpriteTrail(const Vector& start, const Vector& end, int modelIndex, int count, float life,
							 float size, float amplitude, int brightness, float speed) = 0;
	virtual void RocketFlare(const Vector& origin) = 0;
	// Two slots nothing calls; they keep the later slots where callers expect them.
	virtual void ReservedSlot25(int, int, int, int) = 0;
	virtual void ReservedSlot26(int, int, int, int, int) = 0;
	virtual void PlaySound(C_LocalTempEntity* temp, float damping) = 0;
	virtual void PhysicsProp(int modelIndex, const Vector& origin, const QAngle& angles, const Vector& velocity,
							 int flags) = 0;

protected:
	// Protected and non-virtual, so deleting through an interface pointer does not compile, and
	// the destructor takes up no slot in the method order above.
	~ITempEnts() = default;
};

class CTempEnts : public ITempEnts
{
public:
	CTempEnts();
	// The interface has no virtual destructor, so this one adds a new slot after the inherited
	// ones. The overrides reuse the interface's slots whatever their order here.
	virtual ~CTempEnts();
	// A copy would hold the same raw object pointers in its live list, and both managers would
	// then free them.
	CTempEnts(const CTempEnts&) = delete;
	CTempEnts& operator=(const CTempEnts&) = delete;

	void Init() override;
	void Shutdown() override;
	void LevelInit() override;
	void LevelShutdown() override;
	void Update() override;
	void Clear() override;

	void BloodSprite(const Vector& origin, int r, int g, int b, int a, int sprayModelIndex, int dropModelIndex,
					 float size) override;
	void RicochetSprite(const Vector& origin, const model_t* model, float life, float scale) override;
	void MuzzleFlash(const Vector& origin, const QAngle& angles, int type, int entityIndex, bool firstPerson) override;
	void MuzzleFlashAttached(int type, int entityIndex, int attachment, bool firstPerson) override;
	void EjectBrass(const Vector& position, const QAngle& gunAngles, const QAngle& shellAngles,
					int shellType) override;
	C_LocalTempEntity* SpawnTempModel(const model_t* model, const Vector& origin, const QAngle& angles,
									  const Vector& velocity, float life, uint32_t flags) override;
	void BreakModel(const Vector& origin, const QAngle& angles, const Vector& size, const Vector& velocity,
					float randomization, float life, int count, int modelIndex, uint8_t flags) override;
	void Bubbles(const Vector& mins, const Vector& maxs, float height, int modelIndex, int count,
				 float speed) override;
	void BubbleTrail(const Vector& start, const Vector& end, float waterHeight, int modelIndex, int count,
					 float speed) override;
	void SpriteExplode(C_LocalTempEntity* temp, float scale, int flags) override;
	void FizzEffect(C_BaseEntity* entity, int modelIndex, int density, int current) override;
	C_LocalTempEntity* DefaultSprite(const Vector& origin, int spriteIndex, float frameRate) override;
	void SmokeSprite(C_LocalTempEntity* temp, float scale) override;
	C_LocalTempEntity* TempSprite(const Vector& origin, const Vector& velocity, float scale, int modelIndex,
								  int renderMode, int renderFx, float alpha, float life, uint32_t flags,
								  const Vector& normal) override;
	void AttachTentToPlayer(int player, int modelIndex, float heightOffset, float life) override;
	void KillAttachedTents(int player) override;
	void SpriteSpray(const Vector& origin, const Vector& direction, int modelIndex, int count, int speed,
					 int noise) override;
	void SpriteTrail(const Vector& start, const Vector& end, int modelIndex, int count, float life, float size,
					 float amplitude, int brightness, float speed) override;
	void RocketFlare(const Vector& origin) override;
	// The empty bodies are needed: with either slot left pure, the class would be abstract and
	// could not be instantiated.
	void ReservedSlot25(int, int, int, int) override {}
	void ReservedSlot26(int, int, int, int, int) override {}
	void PlaySound(C_LocalTempEntity* temp, float damping) override;
	void PhysicsProp(int modelIndex, const Vector& origin, const QAngle& angles, const Vector& velocity,
					 int flags) override;

	// The live objects, oldest first.
	int LiveCount() const { return m_LiveList.Count(); }
	// The next index is read after f returns, so f must not free or unlink the object it is given.
	// It may change the object, since const covers the list and not what its pointers refer to. An
	// object appended during the walk is visited too.
	template <typename F> void ForEachLive(F&& f) const
	{
		for (auto i = m_LiveList.Head(); m_LiveList.IsValidIndex(i); i = m_LiveList.Next(i))
			f(m_LiveList[i]);
	}

	// The weapon flash recipes, by kind and view (first person or onlooker).
	void MuzzleFlash_SMG1_Player(int entityIndex, int attachment);
	void MuzzleFlash_Shotgun_Player(int entityIndex, int attachment);
	void MuzzleFlash_357_Player(int entityIndex, int attachment);
	void MuzzleFlash_Pistol_Player(int entityIndex, int attachment);
	void MuzzleFlash_Combine_Player(int entityIndex, int attachment);
	void MuzzleFlash_Strider(int entityIndex, int attachment);
	void MuzzleFlash_Shotgun_NPC(int entityIndex, int attachment);
	void MuzzleFlash_SpriteBurst_Player(const Vector& origin, const QAngle& angles);

private:
	C_LocalTempEntity* AllocTempEnt(const Vector& origin, const model_t* model);
	C_LocalTempEntity* AllocHighPriorityTempEnt(const Vector& origin, const model_t* model);
	// A new object at the tail of the live list, or null when none can be had.
	C_LocalTempEntity* NewTempEnt(const model_t* model);
	// New objects join at the tail, so the oldest candidate is the one nearest the head.
	bool FreeOldestLowPriority();
	// Takes a position in the live list, not an object pointer. A loop that frees while walking
	// must fetch the next index first, because the freed entry's links are no longer valid.
	void FreeTempEnt(unsigned short index);
	bool AddToVisibleSet(C_LocalTempEntity* temp);

	CMemoryPool m_Pool;
	// The 16-bit index easily covers the 500-object limit. Raising that limit past the 16-bit
	// range means widening this type and FreeTempEnt's parameter together. Destroying the list
	// releases only its nodes, not the objects they point to.
	CUtlLinkedList<C_LocalTempEntity*, unsigned short> m_LiveList;
	int m_nFrameCounter = 0;
	// The model tables start out all null. Their sizes differ, so an index valid for one may
	// overrun another: 3 is the last entry of the four-element table but past the end of the rest.
	const model_t* m_hMuzzleSprites[3] = {};
	const model_t* m_hAR2MuzzleSprites[4] = {};
	const model_t* m_hShellModels[3] = {};
	const model_t* m_hCombineMuzzleSprites[2] = {};
};

// Typed as the interface, so LiveCount, ForEachLive and the flash recipes are out of reach through
// it.
extern ITempEnts* g_pTempEnts;
