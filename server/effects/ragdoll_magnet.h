#pragma once
// Ragdoll magnets pull the bodies of characters that die near them: the
// combat character adds the best magnet's pull to the force that throws its
// ragdoll.
struct Vector;
class CBaseEntity;

// The nearest enabled magnet that applies to the character, adding its pull to
// force; null (force untouched) when none does.
CBaseEntity* FindBestRagdollMagnet(CBaseEntity* character, Vector* force);
