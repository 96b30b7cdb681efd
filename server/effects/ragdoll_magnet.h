#pragma once
// Ragdoll magnets pull the bodies of characters that die near them; none is
// found, so no character is pulled.
// Stand-in: waits for CRagdollMagnet.
struct Vector;
class CBaseEntity;

// The nearest enabled magnet that applies to the character, adding its pull to
// force; null (force untouched) when none does.
inline CBaseEntity* FindBestRagdollMagnet(CBaseEntity* /*character*/, Vector* /*force*/) { return nullptr; }
