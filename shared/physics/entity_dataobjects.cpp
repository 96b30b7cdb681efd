// The per-entity data objects: ground and touch lists, step simulation
// samples, width scale, position watchers and the push list. They are kept by
// one game system in a hash per type, keyed by the entity's address, so an
// entity that never touches or stands on anything pays for a mask only.
#include <cstdint>
#include <new>

#include "brodel1/containers/utlvector.h"
#include "physics_binding.h"
#include "shared/physics/entity_links.h"
#include "shared/entry/gamesystem.h"

namespace
{
// The watchers of one moving entity.
struct CPositionWatcherList
{
	// The callback points into the watcher entity itself, so it may be used only while the handle
	// still resolves. NotifyPositionWatchers tests the handle before each call.
	struct Entry
	{
		CSharedHandle watcher;
		IPositionWatcher* callback;
	};
	CUtlVector<Entry> m_entries;
};

// Hides the record's class behind void*, so that one array can hold a hash for each type. The
// caller casts the result back and must name the class that Init bound to that type number.
class IEntityDataInstantiator
{
public:
	virtual ~IEntityDataInstantiator() = default;
	virtual void* FindRecord(const CSharedEntity* entity) = 0;
	virtual void* MakeRecord(const CSharedEntity* entity) = 0;
	virtual void FreeRecord(const CSharedEntity* entity) = 0;
};

// 64 buckets of {entity, object} pairs in insertion order; the entity's address
// masked with 63 picks the bucket.
template <class T> class CEntityDataInstantiator final : public IEntityDataInstantiator
{
public:
	// Frees the records of entities that never destroyed their own; nothing else owns them.
	~CEntityDataInstantiator() override
	{
		for (CUtlVector<Pair>& bucket : m_buckets)
		{
			for (int i = 0; i < bucket.Count(); ++i)
				delete bucket[i].object;
			bucket.Purge();
		}
	}

	void* FindRecord(const CSharedEntity* entity) override
	{
		CUtlVector<Pair>& bucket = Bucket(entity);
		int i = Find(bucket, entity);
		return i >= 0 ? bucket[i].object : nullptr;
	}

	// Asking twice for the same entity gives the same record, so callers can use this as
	// find-or-make. Null means the allocation failed, and then no pair is added.
	void* MakeRecord(const CSharedEntity* entity) override
	{
		CUtlVector<Pair>& bucket = Bucket(entity);
		int i = Find(bucket, entity);
		if (i >= 0)
			return bucket[i].object;
		// Value-initialised rather than zero bytes: a record may hold a list of its own, and a
		// handle starts as none, not as slot 0.
		T* object = new (std::nothrow) T();
		if (!object)
			return nullptr;
		bucket.AddToTail(Pair{entity, object});
		return object;
	}

	void FreeRecord(const CSharedEntity* entity) override
	{
		CUtlVector<Pair>& bucket = Bucket(entity);
		int i = Find(bucket, entity);
		if (i < 0)
			return;
		delete bucket[i].object;
		bucket.Remove(i);
	}

private:
	struct Pair
	{
		const CSharedEntity* key;
		T* object;
	};

	CUtlVector<Pair>& Bucket(const CSharedEntity* entity)
	{
		// Only the low six bits count: addresses 0x1070 and 0x10B0 both give bucket 48. Entities
		// therefore share buckets, and Find has to compare the whole address.
		return m_buckets[reinterpret_cast<uintptr_t>(entity) & 63];
	}

	static int Find(const CUtlVector<Pair>& bucket, const CSharedEntity* entity)
	{
		for (int i = 0; i < bucket.Count(); ++i)
		{
			if (bucket[i].key == entity)
				return i;
		}
		return -1;
	}

	CUtlVector<Pair> m_buckets[64];
};

class CDataObjectAccessSystem final : public CAutoGameSystem
{
public:
	// Ties each type number to its record class; the casts elsewhere in this code, such as
	// WatcherList's, depend on these pairs. Make passes over a slot already filled, so a repeated
	// Init keeps the existing records.
	bool Init() override
	{
		Make<groundlink_t>(GROUNDLINK);
		Make<touchlink_t>(TOUCHLINK);
		Make<StepSimulationData>(STEPSIMULATION);
		Make<ModelWidthScale>(MODELWIDTHSCALE);
		Make<CPositionWatcherList>(POSITIONWATCHER);
		Make<physicspushlist_t>(PHYSICSPUSHLIST);
		return true;
	}

	void Shutdown() override
	{
		for (IEntityDataInstantiator*& instantiator : m_instantiators)
		{
			// Deleting the hash deletes its records too. The slot is then nulled, so an entity
			// that outlives the system gets null from Get instead of a dangling pointer.
			delete instantiator;
			instantiator = nullptr;
		}
	}

	IEntityDataInstantiator* Get(int type) const
	{
		return type >= 0 && type < NUM_DATAOBJECT_TYPES ? m_instantiators[type] : nullptr;
	}

private:
	template <class T> void Make(int type)
	{
		if (!m_instantiators[type])
			m_instantiators[type] = new CEntityDataInstantiator<T>;
	}

	IEntityDataInstantiator* m_instantiators[NUM_DATAOBJECT_TYPES] = {};
};
CDataObjectAccessSystem g_DataObjectAccessSystem;

CPositionWatcherList* WatcherList(CSharedEntity* moving)
{
	return static_cast<CPositionWatcherList*>(moving->GetDataObject(POSITIONWATCHER));
}

int FindWatcher(const CPositionWatcherList& list, const CSharedEntity* watcher)
{
	for (int i = 0; i < list.m_entries.Count(); ++i)
	{
		if (list.m_entries[i].watcher.Get() == watcher)
			return i;
	}
	return -1;
}
} // namespace

void* CSharedEntity::GetDataObject(int type) const
{
	// The entity's own mask answers first, so the hash is searched only for a type that has been
	// marked.
	if (!HasDataObjectType(type))
		return nullptr;
	IEntityDataInstantiator* instantiator = g_DataObjectAccessSystem.Get(type);
	return instantiator ? instantiator->FindRecord(this) : nullptr;
}

void* CSharedEntity::CreateDataObject(int type)
{
	if (type < 0 || type >= NUM_DATAOBJECT_TYPES)
		return nullptr;
	IEntityDataInstantiator* instantiator = g_DataObjectAccessSystem.Get(type);
	// The mask is marked before the record is made. Where the library's rule asks for it, the bit
	// is set even with no instantiator, and the caller still gets null.
	if (instantiator || SharedDataObjectBitWithoutInstantiator())
		AddDataKind(type);
	// Nothing is made through a missing instantiator.
	return instantiator ? instantiator->MakeRecord(this) : nullptr;
}

void CSharedEntity::DestroyDataObject(int type)
{
	if (!HasDataObjectType(type))
		return;
	if (IEntityDataInstantiator* instantiator = g_DataObjectAccessSystem.Get(type))
		instantiator->FreeRecord(this);
	// The bit goes even when the instantiator is already gone, as after Shutdown, so the mask
	// doesn't keep naming a record that was freed with it.
	RemoveDataKind(type);
}

void CSharedEntity::DestroyAllDataObjects()
{
	// Runs by number from the first type to the last, both included; a new type numbered outside
	// these two would not be destroyed here.
	for (int type = GROUNDLINK; type <= PHYSICSPUSHLIST; ++type)
		DestroyDataObject(type);
}

// --- position watchers ---------------------------------------------------------------

void WatchPosition(CSharedEntity* watcher, CSharedEntity* moving)
{
	if (!watcher || !moving)
		return;
	// Returns the list already there or makes an empty one, so the first watcher needs no separate
	// setup.
	auto* list = static_cast<CPositionWatcherList*>(moving->CreateDataObject(POSITIONWATCHER));
	if (!list || FindWatcher(*list, watcher) >= 0)
		return;
	// A watcher that does not implement IPositionWatcher is left out without notice.
	if (IPositionWatcher* callback = dynamic_cast<IPositionWatcher*>(watcher))
		list->m_entries.AddToTail(CPositionWatcherList::Entry{CSharedHandle(watcher), callback});
}

// Does nothing for a null moving entity, one without a list or a watcher not on it. The list stays
// when its last entry goes, until the data object is destroyed.
void StopWatchingPosition(CSharedEntity* watcher, CSharedEntity* moving)
{
	CPositionWatcherList* list = moving ? WatcherList(moving) : nullptr;
	int i = list ? FindWatcher(*list, watcher) : -1;
	if (i >= 0)
		list->m_entries.Remove(i);
}

void NotifyPositionWatchers(CSharedEntity* moving)
{
	CPositionWatcherList* list = moving ? WatcherList(moving) : nullptr;
	if (!list)
		return;
	// The index advances only past an entry that was called. Removing one shifts the rest down:
	// with A, a vanished B and C, B goes at index 1, C takes its place and is called next.
	for (int i = 0; i < list->m_entries.Count();)
	{
		const CPositionWatcherList::Entry& entry = list->m_entries[i];
		if (entry.watcher.Get() && entry.callback)
		{
			entry.callback->OnWatchedEntityMoved(moving);
			++i;
		}
		else
		{
			list->m_entries.Remove(i);
		}
	}
}
