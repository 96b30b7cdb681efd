// Touch and ground links. A touch link is current while its stamp equals its
// owner's touch stamp (or is -1 for a touch the physics events keep); moving an
// entity advances its stamp, the engine's overlap notices refresh the links
// still touching, and the untouch check after thinking ends the rest.
#include <new>

#include "brodel1/math/collision.h"
#include "brodel1/mempool/mempool.h"
#include "platform/brodel0/dbg.h"
#include "physics_binding.h"
#include "shared/physics/entity_links.h"

namespace
{
// 512 touch links and 2048 ground links; whether a full pool takes as many again is the library's say.
CMemoryPool g_EdictTouchLinks(sizeof(touchlink_t), 512, SharedLinkPoolGrowth(), "g_EdictTouchLinks");
CMemoryPool g_EntityGroundLinks(sizeof(groundlink_t), 2048, SharedLinkPoolGrowth(), "g_EntityGroundLinks");
// Counts allocated links only. List heads come from CreateDataObject, so they are not included
// here.
int g_nTouchLinks = 0;
int g_nGroundLinks = 0;
// Off while a list is being walked, so that another entity's emptied list survives the walk.
bool g_bCleanupTouchHead = true;
// Consulted only when a link is removed: while false, EndTouch is skipped, but StartTouch and
// Touch still run.
bool g_bTouchCallbacks = true;
// One trace shared by all entities. Each reported pair overwrites it, so a callback that needs it
// after causing another touch must copy it first.
TraceResult g_TouchTrace;

// Callers take null to mean that the entity has no touch list. The head itself names no touched
// entity, so walks start at its nextLink.
touchlink_t* TouchListHead(const CSharedEntity* entity)
{
	return static_cast<touchlink_t*>(entity->GetDataObject(TOUCHLINK));
}

groundlink_t* GroundListHead(const CSharedEntity* entity)
{
	return static_cast<groundlink_t*>(entity->GetDataObject(GROUNDLINK));
}

// Touch and ground lists are the same ring of links behind a head that lives
// in the entity's data object; these three serve both kinds.
template <class Link> Link* CreateRing(CSharedEntity* entity, int dataObjectType)
{
	// An empty ring is a head pointing at itself. Walks can then stop on reaching the head, and
	// linking and unlinking need no null tests.
	Link* head = static_cast<Link*>(entity->CreateDataObject(dataObjectType));
	if (head)
		head->nextLink = head->prevLink = head;
	return head;
}

// Puts the newest link first. With A already in the ring, adding B gives head, B, A. In an empty
// ring head->nextLink is the head itself, so the same four writes also set its prevLink.
template <class Link> void LinkAfterHead(Link* head, Link* link)
{
	link->nextLink = head->nextLink;
	link->prevLink = head;
	// Must come before head->nextLink is overwritten, since the old first link is reached through
	// it.
	head->nextLink->prevLink = link;
	head->nextLink = link;
}

// Joins the two neighbours but leaves the link's own pointers as they were. The link must be in a
// ring, and freeing it is left to the caller.
template <class Link> void Unlink(Link* link)
{
	link->nextLink->prevLink = link->prevLink;
	link->prevLink->nextLink = link->nextLink;
}

bool IsTriggerEntity(const CSharedEntity* entity) { return (entity->GetSolidFlags() & SOLIDF_TRIGGER) != 0; }

bool EitherMarkedForDeletion(const CSharedEntity* a, const CSharedEntity* b)
{
	return a->IsMarkedForDeletion() || b->IsMarkedForDeletion();
}
} // namespace

// --- link pools -------------------------------------------------------------------------

namespace
{
// A full pool that may not grow makes no link, with a developer message.
template <class Link> Link* AllocLink(CMemoryPool& pool, int& inUse, const char* failure)
{
	void* block = pool.Alloc(sizeof(Link));
	if (!block)
	{
		DevMsg("%s", failure);
		return nullptr;
	}
	++inUse;
	// The pool hands out raw memory, so the link is constructed in place. FreeLink runs the
	// destructor by hand to match.
	return new (block) Link();
}

template <class Link> void FreeLink(CMemoryPool& pool, int& inUse, Link* link)
{
	if (!link)
		return;
	--inUse;
	link->~Link();
	pool.Free(link);
}
} // namespace

touchlink_t* AllocTouchLink()
{
	return AllocLink<touchlink_t>(g_EdictTouchLinks, g_nTouchLinks,
								  "AllocTouchLink: failed to allocate touchlink_t.\n");
}

void FreeTouchLink(touchlink_t* link) { FreeLink(g_EdictTouchLinks, g_nTouchLinks, link); }

groundlink_t* AllocGroundLink()
{
	return AllocLink<groundlink_t>(g_EntityGroundLinks, g_nGroundLinks,
								   "AllocGroundLink: failed to allocate groundlink_t.!!!\n");
}

void FreeGroundLink(groundlink_t* link) { FreeLink(g_EntityGroundLinks, g_nGroundLinks, link); }

int TouchLinksInUse() { return g_nTouchLinks; }
int GroundLinksInUse() { return g_nGroundLinks; }

// Saves the previous setting instead of assuming true, so suppressors can nest: when an inner one
// ends, callbacks stay off until the outer one ends too.
CTouchCallbackSuppressor::CTouchCallbackSuppressor() : m_saved(g_bTouchCallbacks) { g_bTouchCallbacks = false; }
CTouchCallbackSuppressor::~CTouchCallbackSuppressor() { g_bTouchCallbacks = m_saved; }

// --- touches ------------------------------------------------------------------------------

const TraceResult& CSharedEntity::GetTouchTrace() { return g_TouchTrace; }

void CSharedEntity::PhysicsReportImpact(CSharedEntity* other, const TraceResult& trace)
{
	if (!other || (m_fFlags & FL_KILLME) || (other->m_fFlags & FL_KILLME))
		return;
	PhysicsTouchPair(other, trace);
}

void CSharedEntity::PhysicsTouchPair(CSharedEntity* other, const TraceResult& trace)
{
	// Stored before any link is made, because PhysicsAddTouchLink may call StartTouch and Touch at
	// once and those callbacks read it through GetTouchTrace.
	g_TouchTrace = trace;
	PhysicsAddTouchLink(other);
	if (other)
		other->PhysicsAddTouchLink(this);
}

// Makes the same two links as PhysicsTouchPair but marks them -1, so PhysicsCheckUntouch does not
// end them for an old stamp. A repeated report restamps an existing link with the ordinary stamp
// first, which is why -1 is written after each call.
void CSharedEntity::PhysicsTouchPairEventDriven(CSharedEntity* other, const TraceResult& trace)
{
	g_TouchTrace = trace;
	if (touchlink_t* link = PhysicsAddTouchLink(other))
		link->touchStamp = -1;
	if (!other)
		return;
	if (touchlink_t* link = other->PhysicsAddTouchLink(this))
		link->touchStamp = -1;
}

// Records other in this entity's list only; the pair functions call it once from each side. It
// returns the new or refreshed link, or null when the pair may not touch or no link could be made.
touchlink_t* CSharedEntity::PhysicsAddTouchLink(CSharedEntity* other)
{
	if (!other || other == this)
		return nullptr;
	if (GetMoveParent() == other || other->GetMoveParent() == this)
		return nullptr;
	if ((m_fFlags | other->m_fFlags) & FL_DONTTOUCH)
		return nullptr;
	if (IsTriggerEntity(this) && IsTriggerEntity(other) && !IsSolid() && !other->IsSolid())
		return nullptr;
	if (EitherMarkedForDeletion(this, other))
		return nullptr;

	touchlink_t* head = TouchListHead(this);
	if (head)
	{
		// Looking for an existing link first keeps one link per touched entity.
		// PhysicsNotifyUntouch relies on that when it stops at the first match.
		for (touchlink_t* link = head->nextLink; link != head; link = link->nextLink)
		{
			if (link->entityTouched.Get() == other)
			{
				link->touchStamp = touchStamp;
				Touch(other);
				return link;
			}
		}
	}
	else
	{
		head = CreateRing<touchlink_t>(this, TOUCHLINK);
		if (!head)
			return nullptr;
	}

	touchlink_t* link = AllocTouchLink();
	if (!link)
		return nullptr;
	link->touchStamp = touchStamp;
	link->entityTouched = other;
	link->flags = 0;
	// Linked before the callbacks below, so that a nested report of the same pair finds this link
	// and refreshes it instead of adding a second.
	LinkAfterHead(head, link);

	bool volumeContents = (GetSolidFlags() & SOLIDF_VOLUME_CONTENTS) != 0;
	if (((IsSolid() && !volumeContents) || IsTriggerEntity(this)) && !IsTriggerEntity(other))
	{
		// Remembers that this side began a touch. PhysicsRemoveTouchLink calls EndTouch only for
		// links with this flag, which keeps the calls paired.
		link->flags |= FTOUCHLINK_START_TOUCH;
		if (!EitherMarkedForDeletion(this, other))
		{
			StartTouch(other);
			Touch(other);
		}
	}
	return link;
}

// Ends one side of a touch; the link in the other entity's list is untouched, and callers drop it
// through PhysicsNotifyUntouch. A null owner, or a touched entity that is gone, means no EndTouch,
// but the link is still freed.
void CSharedEntity::PhysicsRemoveTouchLink(CSharedEntity* owner, touchlink_t* link)
{
	CSharedEntity* touched = link->entityTouched.Get();
	if ((link->flags & FTOUCHLINK_START_TOUCH) && touched && owner && g_bTouchCallbacks)
		owner->EndTouch(touched);
	Unlink(link);
	FreeTouchLink(link);
}

void PhysicsNotifyUntouch(CSharedEntity* entity, CSharedEntity* other)
{
	touchlink_t* head = other ? TouchListHead(other) : nullptr;
	if (!head)
		return;
	// The removed link is freed memory, so the loop must break before its step expression reads
	// nextLink.
	for (touchlink_t* link = head->nextLink; link != head; link = link->nextLink)
	{
		if (link->entityTouched.Get() == entity)
		{
			CSharedEntity::PhysicsRemoveTouchLink(other, link);
			break;
		}
	}
	if (g_bCleanupTouchHead && head->nextLink == head)
		other->DestroyDataObject(TOUCHLINK);
}

// Calls Touch again for links kept by events and ends, on both sides, those with an old stamp.
// With touchStamp at 7, a link stamped 7 stays, one stamped 6 ends, and one stamped -1 is touched
// again.
void CSharedEntity::PhysicsCheckUntouch()
{
	if (touchlink_t* head = TouchListHead(this))
	{
		// Restoring the saved value rather than true keeps cleanup off for an outer walk when this
		// one runs inside it.
		bool saved = g_bCleanupTouchHead;
		g_bCleanupTouchHead = false;
		for (touchlink_t* link = head->nextLink; link != head;)
		{
			// Read ahead because the current link may be freed below.
			touchlink_t* next = link->nextLink;
			CSharedEntity* touched = link->entityTouched.Get();
			if (link->touchStamp == -1)
			{
				if (touched && !EitherMarkedForDeletion(this, touched))
					Touch(touched);
			}
			else if (link->touchStamp != touchStamp)
			{
				PhysicsNotifyUntouch(this, touched);
				PhysicsRemoveTouchLink(this, link);
			}
			link = next;
		}
		g_bCleanupTouchHead = saved;
		if (head->nextLink == head)
			DestroyDataObject(TOUCHLINK);
	}
	SetCheckUntouch(false);
}

// Used to drop the whole list at once. The entities on the other side get their EndTouch through
// PhysicsNotifyUntouch, while this entity gets none for its own links.
void CSharedEntity::PhysicsRemoveAllTouchLinks(CSharedEntity* entity)
{
	if (!entity)
		return;
	if (touchlink_t* head = TouchListHead(entity))
	{
		bool saved = g_bCleanupTouchHead;
		g_bCleanupTouchHead = false;
		for (touchlink_t* link = head->nextLink; link != head;)
		{
			touchlink_t* next = link->nextLink;
			PhysicsNotifyUntouch(entity, link->entityTouched.Get());
			FreeTouchLink(link);
			link = next;
		}
		g_bCleanupTouchHead = saved;
		entity->DestroyDataObject(TOUCHLINK);
	}
	entity->touchStamp = 0;
}

// Tests for the list, not for links in it, so a list emptied during another entity's walk still
// counts until it is destroyed.
bool CSharedEntity::IsCurrentlyTouching() const { return HasDataObjectType(TOUCHLINK); }

void PhysicsForEachTouchLink(CSharedEntity* entity, void (*fn)(CSharedEntity*, void*), void* context)
{
	touchlink_t* head = entity ? TouchListHead(entity) : nullptr;
	if (!head || !fn)
		return;
	for (touchlink_t* link = head->nextLink; link != head;)
	{
		// Read before the call so that fn may drop the link it was called for. It must not drop
		// the one after it.
		touchlink_t* next = link->nextLink;
		fn(link->entityTouched.Get(), context);
		link = next;
	}
}

// --- ground ---------------------------------------------------------------------------------

void CSharedEntity::SetGroundEntity(CSharedEntity* ground)
{
	CSharedEntity* old = m_hGroundEntity.Get();
	if (old == ground)
		return;
	m_hGroundEntity = ground;
	NetworkStateChanged();
	NotifyGroundEntityChange();
	// Leaving the old ground clears FL_ONGROUND through RemoveGroundLink, so this has to happen
	// before the new ground sets the flag again.
	if (old)
		PhysicsNotifyGroundRemoval(this, old);
	if (!ground)
	{
		RemoveFlag(FL_ONGROUND);
		return;
	}
	ground->AddGroundLink(this);
	// Set here as well, because AddGroundLink returns without setting it when the link already
	// exists or cannot be made.
	AddFlag(FL_ONGROUND);
}

groundlink_t* CSharedEntity::AddGroundLink(CSharedEntity* stander)
{
	if (!stander || stander == this)
		return nullptr;
	groundlink_t* head = GroundListHead(this);
	if (head)
	{
		for (groundlink_t* link = head->nextLink; link != head; link = link->nextLink)
		{
			if (link->entity.Get() == stander)
				return link;
		}
	}
	else
	{
		head = CreateRing<groundlink_t>(this, GROUNDLINK);
		if (!head)
			return nullptr;
	}
	groundlink_t* link = AllocGroundLink();
	if (!link)
		return nullptr;
	link->entity = stander;
	LinkAfterHead(head, link);
	if (!EitherMarkedForDeletion(this, stander))
		stander->AddFlag(FL_ONGROUND);
	return link;
}

// The owner is the list's entity: only the stander's flag changes.
void CSharedEntity::RemoveGroundLink(CSharedEntity*, groundlink_t* link)
{
	if (CSharedEntity* stander = link->entity.Get())
		stander->RemoveFlag(FL_ONGROUND);
	Unlink(link);
	FreeGroundLink(link);
}

// The list searched belongs to other, the ground; entity is the stander. An emptied list is
// destroyed at once, with no walk guard like the one touch lists have.
void PhysicsNotifyGroundRemoval(CSharedEntity* entity, CSharedEntity* other)
{
	groundlink_t* head = other ? GroundListHead(other) : nullptr;
	if (!head)
		return;
	for (groundlink_t* link = head->nextLink; link != head; link = link->nextLink)
	{
		if (link->entity.Get() == entity)
		{
			CSharedEntity::RemoveGroundLink(other, link);
			break;
		}
	}
	if (head->nextLink == head)
		other->DestroyDataObject(GROUNDLINK);
}

// Frees the links directly instead of through RemoveGroundLink, so the standers' FL_ONGROUND is
// not cleared by that route. PhysicsSimulate clears it once GetGroundEntity answers null.
void CSharedEntity::PhysicsRemoveAllGroundLinks(CSharedEntity* entity)
{
	groundlink_t* head = entity ? GroundListHead(entity) : nullptr;
	if (!head)
		return;
	for (groundlink_t* link = head->nextLink; link != head;)
	{
		groundlink_t* next = link->nextLink;
		PhysicsNotifyGroundRemoval(entity, link->entity.Get());
		FreeGroundLink(link);
		link = next;
	}
	entity->DestroyDataObject(GROUNDLINK);
}

bool CSharedEntity::HasNPCStandingOn() const
{
	groundlink_t* head = GroundListHead(this);
	if (!head)
		return false;
	for (groundlink_t* link = head->nextLink; link != head; link = link->nextLink)
	{
		// The handle gives null once the stander is gone, so a leftover link is passed over.
		CSharedEntity* stander = link->entity.Get();
		if (stander && stander->IsNPC())
			return true;
	}
	return false;
}
