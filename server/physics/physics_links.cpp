// Touch and ground links. Entities that never touch carry nothing but a bit
// mask; the first link creates the list head as the entity's data object.
#include "server/physics/physics_links.h"

#include <cstdlib>
#include <new>

#include "platform/brodel0/dbg.h"
#include "server/entity/baseentity.h"
#include "server/physics/physics_pushrecord.h"

namespace
{
// The limits hold for all entities together. List heads do not count, since they live in data
// object blocks and bypass the allocators below.
constexpr int kMaxTouchLinks = 512;
constexpr int kMaxGroundLinks = 2048;
int g_TouchLinksInUse = 0;
int g_GroundLinksInUse = 0;
// Off while a list is being walked, so that another entity's emptied list survives the walk.
bool g_bCleanupDatObject = true;
// Only RemoveTouchLink reads this, so clearing it silences EndTouch and leaves StartTouch and
// Touch alone.
bool g_bTouchCallbacks = true;
// A game flag of the movement code: the entity takes part in no touches.
constexpr int kFlagDontTouch = 0x400000;

touchlink_t* AllocTouchLink()
{
	// Reaching the limit and running out of memory look the same to the caller: null, with the
	// counter unchanged.
	touchlink_t* link = g_TouchLinksInUse < kMaxTouchLinks ? new (std::nothrow) touchlink_t() : nullptr;
	if (!link)
	{
		DevMsg("AllocTouchLink: failed to allocate touchlink_t.\n");
		return nullptr;
	}
	++g_TouchLinksInUse;
	return link;
}

void FreeTouchLink(touchlink_t* link)
{
	if (!link)
		return;
	--g_TouchLinksInUse;
	delete link;
}

groundlink_t* AllocGroundLink()
{
	groundlink_t* link = g_GroundLinksInUse < kMaxGroundLinks ? new (std::nothrow) groundlink_t() : nullptr;
	if (!link)
	{
		DevMsg("AllocGroundLink: failed to allocate groundlink_t.!!!\n");
		return nullptr;
	}
	++g_GroundLinksInUse;
	return link;
}

void FreeGroundLink(groundlink_t* link)
{
	if (!link)
		return;
	--g_GroundLinksInUse;
	delete link;
}

touchlink_t* TouchListHead(CBaseEntity* entity) { return static_cast<touchlink_t*>(entity->GetDataObject(TOUCHLINK)); }

groundlink_t* GroundListHead(CBaseEntity* entity)
{
	return static_cast<groundlink_t*>(entity->GetDataObject(GROUNDLINK));
}

// Touch and ground lists are the same ring of links behind a head that lives
// in the entity's data object; these three serve both kinds.
template <class Link> Link* CreateRing(CBaseEntity* entity, int dataObjectType)
{
	// CreateDataObject hands back an existing block, and the head is then constructed over it, so
	// call this only when the entity has no list yet or its links are lost.
	void* block = entity->CreateDataObject(dataObjectType);
	if (!block)
		return nullptr;
	Link* head = new (block) Link();
	// A head pointing at itself is the empty list. Every emptiness test and loop end here relies
	// on that.
	head->nextLink = head->prevLink = head;
	return head;
}

// New links go in front, so a walk that is already past the head does not meet them.
template <class Link> void LinkAfterHead(Link* head, Link* link)
{
	link->nextLink = head->nextLink;
	link->prevLink = head;
	head->nextLink->prevLink = link;
	head->nextLink = link;
}

// The removed link keeps its own pointers, and the head needs no special case because it is part
// of the ring.
template <class Link> void Unlink(Link* link)
{
	link->nextLink->prevLink = link->prevLink;
	link->prevLink->nextLink = link->nextLink;
}

bool IsSolidEntity(const CBaseEntity* entity)
{
	return entity->GetSolid() != SOLID_NONE && !(entity->GetSolidFlags() & FSOLID_NOT_SOLID);
}

bool IsTriggerEntity(const CBaseEntity* entity) { return (entity->GetSolidFlags() & FSOLID_TRIGGER) != 0; }

void RemoveTouchLink(CBaseEntity* owner, touchlink_t* link)
{
	CBaseEntity* touched = link->entityTouched.Get();
	// EndTouch goes only to links that had a StartTouch, and it runs while the link is still in
	// the ring.
	if ((link->flags & FTOUCHLINK_START_TOUCH) && touched && owner && g_bTouchCallbacks)
		owner->EndTouch(touched);
	Unlink(link);
	FreeTouchLink(link);
}

// other loses its link to entity (and its list, when that empties).
void NotifyUntouch(CBaseEntity* entity, CBaseEntity* other)
{
	if (!other)
		return;
	touchlink_t* head = TouchListHead(other);
	if (!head)
		return;
	for (touchlink_t* link = head->nextLink; link != head; link = link->nextLink)
	{
		if (link->entityTouched.Get() == entity)
		{
			RemoveTouchLink(other, link);
			// The link has just been freed, so the loop must not step on from it. AddTouchLink
			// keeps one link per pair, so there is no second one to find.
			break;
		}
	}
	if (g_bCleanupDatObject && head->nextLink == head)
		other->DestroyDataObject(TOUCHLINK);
}

void RemoveGroundLink(CBaseEntity* stander, groundlink_t* link)
{
	// The flag is cleared on the one who stands, not on the ground that owns the list.
	if (stander)
		stander->RemoveFlag(FL_ONGROUND);
	Unlink(link);
	FreeGroundLink(link);
}

// entity stops standing on other.
void NotifyGroundRemoval(CBaseEntity* entity, CBaseEntity* other)
{
	if (!other)
		return;
	groundlink_t* head = GroundListHead(other);
	if (!head)
		return;
	for (groundlink_t* link = head->nextLink; link != head; link = link->nextLink)
	{
		if (link->entity.Get() == entity)
		{
			RemoveGroundLink(entity, link);
			break;
		}
	}
	if (head->nextLink == head)
		other->DestroyDataObject(GROUNDLINK);
}

// The list belongs to the ground and names those standing on it. Adding the same stander twice
// changes nothing.
void AddGroundLink(CBaseEntity* ground, CBaseEntity* stander)
{
	if (stander == ground)
		return;
	groundlink_t* head = GroundListHead(ground);
	if (head)
	{
		for (groundlink_t* link = head->nextLink; link != head; link = link->nextLink)
		{
			if (link->entity.Get() == stander)
				return;
		}
	}
	else
	{
		head = CreateRing<groundlink_t>(ground, GROUNDLINK);
	}
	groundlink_t* link = head ? AllocGroundLink() : nullptr;
	if (!link)
		return;
	link->entity = stander;
	LinkAfterHead(head, link);
	if (!ground->IsMarkedForDeletion() && !stander->IsMarkedForDeletion())
		stander->AddFlag(FL_ONGROUND);
}

// Makes or refreshes one direction of a touch. It returns null when the pair may not touch or no
// link could be allocated.
touchlink_t* AddTouchLink(CBaseEntity* entity, CBaseEntity* other)
{
	if (!other || other == entity)
		return nullptr;
	// Only direct parent and child are excluded; two children of the same parent can still touch.
	if (entity->GetMoveParent() == other || other->GetMoveParent() == entity)
		return nullptr;
	if ((entity->GetFlags() | other->GetFlags()) & kFlagDontTouch)
		return nullptr;
	// Two triggers that are both non-solid ignore each other; if either is solid, the link is
	// made.
	if (IsTriggerEntity(entity) && IsTriggerEntity(other) && !IsSolidEntity(entity) && !IsSolidEntity(other))
		return nullptr;
	bool deleting = entity->IsMarkedForDeletion() || other->IsMarkedForDeletion();
	if (deleting)
		return nullptr;

	touchlink_t* head = TouchListHead(entity);
	if (head)
	{
		for (touchlink_t* link = head->nextLink; link != head; link = link->nextLink)
		{
			if (link->entityTouched.Get() == other)
			{
				// A fresh stamp keeps the link through the next untouch check. A continuing touch
				// gets Touch again but no second StartTouch.
				link->touchStamp = entity->touchStamp;
				entity->Touch(other);
				return link;
			}
		}
	}
	else
	{
		head = CreateRing<touchlink_t>(entity, TOUCHLINK);
	}

	touchlink_t* link = head ? AllocTouchLink() : nullptr;
	if (!link)
		return nullptr;
	link->touchStamp = entity->touchStamp;
	link->entityTouched = other;
	link->flags = 0;
	// The link is complete and in the ring before the callbacks run, so a callback that reports
	// the same pair again finds it and adds no duplicate.
	LinkAfterHead(head, link);

	bool volumeContents = (entity->GetSolidFlags() & 0x20) != 0;
	// When a solid entity meets a trigger, the trigger's side gets StartTouch and the solid's side
	// does not, because its partner is a trigger.
	if (((IsSolidEntity(entity) && !volumeContents) || IsTriggerEntity(entity)) && !IsTriggerEntity(other))
	{
		link->flags |= FTOUCHLINK_START_TOUCH;
		entity->StartTouch(other);
		entity->Touch(other);
	}
	return link;
}
} // namespace

// Saving the previous value lets these scopes nest: the inner one restores false, and only the
// outermost turns callbacks back on.
CTouchCallbackSuppressor::CTouchCallbackSuppressor() : m_saved(g_bTouchCallbacks) { g_bTouchCallbacks = false; }
CTouchCallbackSuppressor::~CTouchCallbackSuppressor() { g_bTouchCallbacks = m_saved; }

int TouchLinksInUse() { return g_TouchLinksInUse; }
int GroundLinksInUse() { return g_GroundLinksInUse; }

void PhysicsMarkEntitiesAsTouching(CBaseEntity* entity, CBaseEntity* other, const TraceResult*)
{
	if (!entity || !other)
		return;
	// Both directions get their own link, stamped with that entity's own counter, so either side
	// can notice the end of the touch.
	AddTouchLink(entity, other);
	AddTouchLink(other, entity);
}

// Drops the links whose stamp is not the entity's current one, meaning the touch was not reported
// again since the stamp changed. A stamp of -1 marks a link that stays and gets Touch on each
// check.
void PhysicsCheckForEntityUntouch(CBaseEntity* entity)
{
	if (!entity)
		return;
	if (touchlink_t* head = TouchListHead(entity))
	{
		bool saved = g_bCleanupDatObject;
		g_bCleanupDatObject = false;
		touchlink_t* link = head->nextLink;
		while (link != head)
		{
			// Read before anything else, because the link may be freed in this pass.
			touchlink_t* next = link->nextLink;
			CBaseEntity* touched = link->entityTouched.Get();
			if (link->touchStamp == -1)
			{
				if (touched && !entity->IsMarkedForDeletion() && !touched->IsMarkedForDeletion())
					entity->Touch(touched);
			}
			else if (link->touchStamp != entity->touchStamp)
			{
				// The partner loses its link first, then this side, so both can get their
				// EndTouch.
				NotifyUntouch(entity, touched);
				RemoveTouchLink(entity, link);
			}
			link = next;
		}
		g_bCleanupDatObject = saved;
		// Checked after the walk, since an emptied list left in place would make
		// IsCurrentlyTouching report true.
		if (head->nextLink == head)
			entity->DestroyDataObject(TOUCHLINK);
	}
	entity->SetCheckUntouch(false);
}

// Ends all touches at once. The partners can get EndTouch through NotifyUntouch, but the entity
// itself does not, because its links are freed directly.
void PhysicsRemoveTouchedList(CBaseEntity* entity)
{
	if (!entity)
		return;
	if (touchlink_t* head = TouchListHead(entity))
	{
		bool saved = g_bCleanupDatObject;
		g_bCleanupDatObject = false;
		touchlink_t* link = head->nextLink;
		while (link != head)
		{
			touchlink_t* next = link->nextLink;
			NotifyUntouch(entity, link->entityTouched.Get());
			// No unlinking is needed, as the whole ring goes away with its head below.
			FreeTouchLink(link);
			link = next;
		}
		g_bCleanupDatObject = saved;
		entity->DestroyDataObject(TOUCHLINK);
	}
	entity->touchStamp = 0;
}

void PhysicsRemoveGroundList(CBaseEntity* entity)
{
	if (!entity)
		return;
	groundlink_t* head = GroundListHead(entity);
	if (!head)
		return;
	groundlink_t* link = head->nextLink;
	while (link != head)
	{
		groundlink_t* next = link->nextLink;
		// Searches the stander's own ground list for this entity, which covers two entities
		// recorded as standing on each other. AddGroundLink refuses self-links, so the list being
		// walked is not the one searched.
		NotifyGroundRemoval(entity, link->entity.Get());
		FreeGroundLink(link);
		link = next;
	}
	entity->DestroyDataObject(GROUNDLINK);
}

void PhysicsForEachTouchLink(CBaseEntity* entity, void (*fn)(CBaseEntity*, void*), void* context)
{
	touchlink_t* head = entity ? TouchListHead(entity) : nullptr;
	if (!head || !fn)
		return;
	for (touchlink_t* link = head->nextLink; link != head;)
	{
		// Taken before the call, so the callback may remove the link it was called for, but not
		// the one after it.
		touchlink_t* next = link->nextLink;
		fn(link->entityTouched.Get(), context);
		link = next;
	}
}

// Tests for the list, not for links in it, which is why emptied lists are destroyed.
bool CBaseEntity::IsCurrentlyTouching() const { return HasDataObjectType(TOUCHLINK); }

void CBaseEntity::SetGroundEntity(CBaseEntity* ground)
{
	CBaseEntity* old = m_hGroundEntity.Get();
	if (old == ground)
		return;
	NotifyGroundEntityChange();
	m_hGroundEntity = ground;
	NetworkStateChanged();
	// Leaving the old ground clears FL_ONGROUND, so this has to come before the new ground sets
	// it.
	if (old)
		NotifyGroundRemoval(this, old);
	if (!ground)
	{
		RemoveFlag(FL_ONGROUND);
		return;
	}
	AddGroundLink(ground, this);
	// Set here as well, so the flag holds even when no ground link could be allocated.
	AddFlag(FL_ONGROUND);
}

void* CBaseEntity::GetDataObject(int type) const
{
	return type >= 0 && type < NUM_DATAOBJECT_TYPES && HasDataObjectType(type) ? m_pDataObjects[type] : nullptr;
}

// Asking for a type that already exists returns the same block with its contents. Null means a bad
// type or no memory.
void* CBaseEntity::CreateDataObject(int type)
{
	if (type < 0 || type >= NUM_DATAOBJECT_TYPES)
		return nullptr;
	if (!HasDataObjectType(type))
	{
		// Each kind's record is owned by the code that uses it; a zeroed block stands for it here.
		size_t size = type == PUSHRECORD ? sizeof(physicspushlist_t) : 256;
		void* block = calloc(1, size);
		if (!block)
			return nullptr;
		m_pDataObjects[type] = block;
		// Pointer and bit change together, because GetDataObject trusts the bit before it reads
		// the pointer.
		m_fDataObjectTypes |= 1u << type;
	}
	return m_pDataObjects[type];
}

// Frees only the block. Links still hanging on a list head are neither freed nor taken off the
// counters, so touch and ground lists must be emptied first.
void CBaseEntity::DestroyDataObject(int type)
{
	if (type < 0 || type >= NUM_DATAOBJECT_TYPES || !HasDataObjectType(type))
		return;
	free(m_pDataObjects[type]);
	m_pDataObjects[type] = nullptr;
	m_fDataObjectTypes &= ~(1u << type);
}

void CBaseEntity::DestroyAllDataObjects()
{
	for (int type = 0; type < NUM_DATAOBJECT_TYPES; ++type)
		DestroyDataObject(type);
}
