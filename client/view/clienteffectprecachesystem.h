#pragma once
// The materials of the client's effects, referenced at every level start and
// released at the level's end. Each effect family declares its list once, as a
// static registration in a named group:
//   CLIENTEFFECT_GROUP(PrecacheSmokeFogOverlay, "particle/screenspace_fog")
#include "brodel1/containers/utlvector.h"
#include "shared/entry/gamesystem.h"

class IClientEffect
{
public:
	// true references the materials, false releases them.
	virtual void Cache(bool precache = true) = 0;

protected:
	~IClientEffect() = default;
};

class CClientEffectPrecacheSystem final : public CBaseGameSystem
{
public:
	void Register(IClientEffect* effect) { m_Effects.AddToTail(effect); }
	int EffectCount() const { return m_Effects.Count(); }
	IClientEffect* Effect(int i) const { return m_Effects[i]; }

	void Shutdown() override { m_Effects.Purge(); }
	// Every registration in order, then the material system loads what is in use.
	void LevelInitPreEntity() override;
	void LevelShutdownPostEntity() override;

private:
	CUtlVector<IClientEffect*> m_Effects;
};

// Made on first use, so registrations made before it by static initialisers find it.
CClientEffectPrecacheSystem* ClientEffectPrecacheSystem();

// A registration that joins the system when constructed.
class CClientEffect : public IClientEffect
{
public:
	explicit CClientEffect(const char* groupName) : m_groupName(groupName) { ClientEffectPrecacheSystem()->Register(this); }
	// The name the group was declared with.
	const char* GroupName() const { return m_groupName; }

private:
	const char* m_groupName;
};

// A group's fixed list of materials in "ClientEffect textures". A material that
// is missing (the error material) is skipped both ways.
class CClientEffectGroup final : public CClientEffect
{
public:
	template <int N>
	CClientEffectGroup(const char* groupName, const char* const (&materials)[N])
		: CClientEffect(groupName), m_materials(materials), m_count(N)
	{
	}
	void Cache(bool precache = true) override;

private:
	const char* const* m_materials;
	int m_count;
};

#define CLIENTEFFECT_GROUP(groupName, ...)                                                                             \
	namespace groupName                                                                                                \
	{                                                                                                                  \
	const char* const kMaterials[] = {__VA_ARGS__};                                                                    \
	CClientEffectGroup ClientEffectRegister(#groupName, kMaterials);                                                   \
	}
