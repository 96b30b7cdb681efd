#pragma once
// Server utilities the entity core needs: removal, precache, models, sizes,
// origins and entity lookup by index.
class CBaseEntity;
class IServerNetworkable;
struct Vector;
struct string_t;

// Marks the entity, runs its removal callback once and queues it for the
// entity list's next clean-up.
void UTIL_Remove(CBaseEntity* entity);
void UTIL_Remove(IServerNetworkable* networkable);
// Deletes at once, unless an immediate-deletion lock is held (then as UTIL_Remove).
void UTIL_RemoveImmediate(CBaseEntity* entity);
void UTIL_DisableRemoveImmediate();
void UTIL_EnableRemoveImmediate();

// The entity of an edict index above 0 whose edict is in use, else null.
CBaseEntity* UTIL_EntityByIndex(int index);
// The player entity of edict 1..maxClients, else null.
CBaseEntity* UTIL_PlayerByIndex(int index);

// Precaches an entity class once per level (spelling as given): creates one,
// optionally gives it a model name, precaches it and deletes it at once.
void UTIL_PrecacheOther(const char* className, const char* modelName = nullptr);
// Forgets which classes were precached (each level start and end).
void UTIL_ResetPrecacheOtherList();
// Sets a precached model and the entity's bounds from it; an unprecached model is fatal.
void UTIL_SetModel(CBaseEntity* entity, const char* modelName);
// Backwards bounds are fatal.
void UTIL_SetSize(CBaseEntity* entity, const Vector& mins, const Vector& maxs);
void UTIL_SetOrigin(CBaseEntity* entity, const Vector& origin, bool fireTriggers = false);

// Whether the master named for an entity lets it act: true without a name;
// otherwise the answer of the first entity of that name when it is a master,
// else a warning and true (a missing master counts as open).
bool UTIL_IsMasterTriggered(string_t masterName, CBaseEntity* activator);

class CBasePlayer;
class IRecipientFilter;
struct edict_t;

// The first connected player with that engine user id.
CBasePlayer* UTIL_PlayerByUserId(int userId);
// Player 1 in a one-slot game, else null.
CBasePlayer* UTIL_GetLocalPlayer();
// The client whose command runs: its entity index (0 for none) and its player.
int UTIL_GetCommandClientIndex();
CBasePlayer* UTIL_GetCommandClient();
// Stored by the engine's client interface before it runs a client's command.
void SetCommandClientIndex(int slot);
// Replaces the game's put-in-server step (null restores it).
typedef void (*ClientPutInServerOverrideFn)(edict_t* edict, const char* playerName);
void SetClientPutInServerOverride(ClientPutInServerOverrideFn override);
ClientPutInServerOverrideFn GetClientPutInServerOverride();
// Tells the visibility checks which parts of the world a client sees. Until
// the checks land there is nothing to tell.
void UTIL_SetClientVisibilityPVS(edict_t* client, const unsigned char* pvs, int pvsSize);

// Where a "TextMsg" prints on the client.
enum
{
	HUD_PRINTNOTIFY = 1,
	HUD_PRINTCONSOLE = 2,
	HUD_PRINTTALK = 3,
	HUD_PRINTCENTER = 4,
};
// A "TextMsg": destination, text and four parameters ("" for each one not given).
void UTIL_ClientPrintFilter(IRecipientFilter& filter, int destination, const char* message,
							const char* param1 = nullptr, const char* param2 = nullptr, const char* param3 = nullptr,
							const char* param4 = nullptr);
void UTIL_ClientPrintAll(int destination, const char* message, const char* param1 = nullptr,
						 const char* param2 = nullptr, const char* param3 = nullptr, const char* param4 = nullptr);
void ClientPrint(CBasePlayer* player, int destination, const char* message, const char* param1 = nullptr,
				 const char* param2 = nullptr, const char* param3 = nullptr, const char* param4 = nullptr);
// The solid contents at the centre of the entity's root; 0 for what a player owns.
int UTIL_EntityInSolid(CBaseEntity* entity);
