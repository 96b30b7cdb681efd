/*
 * Keeps a table from class name to factory and forwards creation and destruction to the factory it
 * finds. Each CEntityFactory installs itself from its constructor, so a name must be installed
 * before Create can succeed with it. An unknown name gives a warning and no entity. The two free
 * functions at the end serve the factory template, which cannot see the networkable interface
 * itself.
 */
#include "server/entry/entityfactory.h"

#include <map>

#include "platform/brodel0/dbg.h"
#include "platform/engine/iservernetworkable.h"
#include "platform/quenlib/qstrings.h"
#include "server/entity/baseentity.h"

namespace
{
struct CaseInsensitiveLess
{
	// Compares the text; the default order would compare addresses, and a lookup from a caller's
	// own buffer would miss. "Door" and "door" are one key.
	bool operator()(const char* a, const char* b) const { return Q_strcasecmp(a, b) < 0; }
};

class CEntityFactoryDictionary final : public IEntityFactoryDictionary
{
public:
	// Only the pointer is stored, so the text must outlive the dictionary. Installing an equal
	// name again replaces the factory but keeps the first key pointer.
	void InstallFactory(IEntityFactory* factory, const char* className) override { m_Factories[className] = factory; }

	IServerNetworkable* Create(const char* className) override
	{
		IEntityFactory* factory = FindFactory(className);
		if (!factory)
		{
			Warning("Attempted to create unknown entity type %s!\n", className ? className : "");
			return nullptr;
		}
		return factory->Create(className);
	}

	void Destroy(const char* className, IServerNetworkable* networkable) override
	{
		IEntityFactory* factory = FindFactory(className);
		if (!factory)
		{
			Warning("Attempted to destroy unknown entity type %s!\n", className ? className : "");
			return;
		}
		factory->Destroy(networkable);
	}

	IEntityFactory* FindFactory(const char* className) override
	{
		// A null name must not reach the comparison.
		if (!className)
			return nullptr;
		auto it = m_Factories.find(className);
		return it == m_Factories.end() ? nullptr : it->second;
	}

private:
	// Names are the factories' static strings; neither is owned.
	std::map<const char*, IEntityFactory*, CaseInsensitiveLess> m_Factories;
};
} // namespace

IEntityFactoryDictionary* EntityFactoryDictionary()
{
	static CEntityFactoryDictionary dictionary;
	return &dictionary;
}

void EntityFactory_Release(IServerNetworkable* networkable)
{
	if (networkable)
		networkable->Release();
}

IServerNetworkable* EntityFactory_Made(CBaseEntity* entity)
{
	if (entity->IsEFlagSet(EFLAG_SERVER_ONLY) && !entity->GetRefHandle().IsValid())
	{
		// The entity list's fatal error, once the entity it had no slot for is gone again.
		entity->NetworkProp()->Release();
		Error("CBaseEntityList::AddNonNetworkableEntity: no free slots!");
	}
	return entity->NetworkProp();
}
