#pragma once
// A player's console commands: chat, the fallback for commands nobody
// registered, the debugging helpers the entity and AI commands share, and the
// level's common precache list.
class CBaseEntity;
class CBasePlayer;
struct Vector;
struct EdictSlot;

// A client's command that no registered command took.
void HandleClientCommand(CBasePlayer* player);
// Sends the command's text as a chat line from the player (null: the server console).
void ChatSay(CBasePlayer* player, bool teamOnly);
// Strips one pair of enclosing quotes and cuts the text to 127 characters, in
// place; null for no text (a lone quote included).
char* TrimChatText(char* text);
void KillClientByEdict(EdictSlot* edict);

// The entities a debugging command's argument names, one after the other: for
// no argument, what the player looks at; for a number, that entity index;
// otherwise every entity of that name or class.
CBaseEntity* FindEntityForDebug(CBasePlayer* player, const char* argument, CBaseEntity* previous);
// Toggles the bits on every entity FindEntityForDebug finds.
void ToggleDebugOverlayBits(CBasePlayer* player, const char* argument, int bits);
void KillTargetsByName(const char* name);
// No name: removes what the player looks at.
void KillTargetCommand(CBasePlayer* player, const char* name);
// Prints the entity's ground links; answers how many.
int PrintGroundLinks(CBaseEntity* entity);

// The entity's box at its origin is inside something solid.
bool TestEntityStuck(CBaseEntity* entity);
// Moves the entity in steps along direction (100 at most) until it is free; found gets the spot.
bool SlideOutOfSolid(CBaseEntity* entity, const Vector& direction, float step, Vector* found);

// The materials and script sounds every level precaches (the world's precache runs it).
void PrecacheGameResources();
