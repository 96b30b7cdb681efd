#pragma once
// The entity factory dictionary: the one way entities are created by class name.
class CBaseEntity;
class IServerNetworkable;

class IEntityFactory
{
public:
	virtual IServerNetworkable* Create(const char* className) = 0;
	virtual void Destroy(IServerNetworkable* networkable) = 0;

protected:
	~IEntityFactory() = default;
};

class IEntityFactoryDictionary
{
public:
	virtual void InstallFactory(IEntityFactory* factory, const char* className) = 0;
	virtual IServerNetworkable* Create(const char* className) = 0;
	virtual void Destroy(const char* className, IServerNetworkable* networkable) = 0;
	virtual IEntityFactory* FindFactory(const char* className) = 0;

protected:
	~IEntityFactoryDictionary() = default;
};

// The library's dictionary, built on first use (static initialisers reach it first).
IEntityFactoryDictionary* EntityFactoryDictionary();

template <class T> class CEntityFactory : public IEntityFactory
{
public:
	explicit CEntityFactory(const char* className) { EntityFactoryDictionary()->InstallFactory(this, className); }

	IServerNetworkable* Create(const char* className) override
	{
		T* entity = new T;
		entity->PostConstructor(className);
		return EntityFactory_Made(entity);
	}

	void Destroy(IServerNetworkable* networkable) override;
};

// Defined where the networkable interface is complete.
void EntityFactory_Release(IServerNetworkable* networkable);
// The new entity's networkable; when the entity list had no slot for it, the
// entity is released and the list's fatal error follows.
IServerNetworkable* EntityFactory_Made(CBaseEntity* entity);

template <class T> void CEntityFactory<T>::Destroy(IServerNetworkable* networkable)
{
	EntityFactory_Release(networkable);
}

#define QV_ENTITY_FACTORY(mapClassName, DLLClassName)                                                                  \
	static CEntityFactory<DLLClassName> mapClassName##_EntityFactory(#mapClassName)
