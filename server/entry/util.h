#pragma once
// Server utilities the entity core needs: removal, precache, models, sizes,
// origins and entity lookup by index.
class CBaseEntity;
class IServerNetworkable;
struct Vector;
struct QAngle;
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
// The classes every level start precaches as above, entered at load time:
//   QV_PRECACHE_AT_LEVEL_START(QV_DartProp);
struct PrecacheAtLevelStart
{
	explicit PrecacheAtLevelStart(const char* className);
};
#define QV_PRECACHE_AT_LEVEL_START(className) static PrecacheAtLevelStart g_PrecacheRegister_##className(#className)
void UTIL_PrecacheRegisteredClasses();
// Functions the world's precache runs at every level start, entered at load time:
//   QV_PRECACHE_FUNCTION_AT_LEVEL_START(PrecacheEffectSounds);
struct PrecacheFunctionAtLevelStart
{
	explicit PrecacheFunctionAtLevelStart(void (*function)());
};
#define QV_PRECACHE_FUNCTION_AT_LEVEL_START(function)                                                                  \
	static PrecacheFunctionAtLevelStart g_PrecacheFunctionRegister_##function(function)
void UTIL_RunPrecacheFunctions();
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
struct EdictSlot;

// The first connected player with that engine user id.
CBasePlayer* UTIL_PlayerByUserId(int userId);
// Player 1 in a one-slot game, else null.
CBasePlayer* UTIL_GetLocalPlayer();
// Where the entity will be that many seconds on at its present (smoothed) velocity; a player who
// drives goes with the vehicle's. The origin of the world for no entity.
Vector UTIL_PredictedPosition(CBaseEntity* entity, float seconds);
// The client whose command runs: its entity index (0 for none) and its player.
int UTIL_GetCommandClientIndex();
CBasePlayer* UTIL_GetCommandClient();
// Stored by the engine's client interface before it runs a client's command.
void SetCommandClientIndex(int slot);
// Replaces the game's put-in-server step (null restores it).
typedef void (*ClientPutInServerOverrideFn)(EdictSlot* edict, const char* playerName);
void SetClientPutInServerOverride(ClientPutInServerOverrideFn override);
ClientPutInServerOverrideFn GetClientPutInServerOverride();
// --- which client sees what (util_pvs.cpp) ---------------------------------------------
// NPCs ask one client at a time, in turn, whether it can see them, so that
// they can sleep while nobody can. The check client changes every 0.1 s.
EdictSlot* UTIL_GetCurrentCheckClient();
// The visible set the engine built for a client this frame; only the check client's counts.
void UTIL_SetClientVisibilityPVS(EdictSlot* client, const unsigned char* pvs, int pvsSize);
// The check client's edict when it sees the edict (any edict for null); else null.
EdictSlot* UTIL_FindClientInPVS(EdictSlot* edict);
// The same against only the part of the world the check client newly sees.
EdictSlot* UTIL_FindClientInVisibilityPVS(EdictSlot* edict);
bool UTIL_ClientPVSIsExpanded();
// A second visible set for the local player (what a remote view shows it), good for the frame it is registered in.
void UTIL_SetExtraPVS(const unsigned char* pvs, int pvsSize);
// True while such a set is registered for the local player in the current frame.
bool UTIL_HasExtraPVS();
// Whether the edict's view position lies in that set (false without one).
bool UTIL_FindClientInExtraPVS(EdictSlot* edict);
CBaseEntity* UTIL_FindClientInBoxPVS(const Vector& mins, const Vector& maxs);
// The next entity after the given one that the viewer's eye cluster sees.
CBaseEntity* UTIL_EntitiesInPVS(CBaseEntity* viewer, CBaseEntity* after);

// Where a "TextMsg" prints on the client.
enum
{
	PRINT_TO_NOTIFY = 1,
	PRINT_TO_CONSOLE = 2,
	PRINT_TO_TALK = 3,
	PRINT_TO_CENTER = 4,
};
// A "TextMsg": destination, text and four parameters ("" for each one not given).
void UTIL_ClientPrintFilter(IRecipientFilter& filter, int destination, const char* message,
							const char* param1 = nullptr, const char* param2 = nullptr, const char* param3 = nullptr,
							const char* param4 = nullptr);
void UTIL_ClientPrintAll(int destination, const char* message, const char* param1 = nullptr,
						 const char* param2 = nullptr, const char* param3 = nullptr, const char* param4 = nullptr);
void UTIL_ClientPrint(CBasePlayer* player, int destination, const char* message, const char* param1 = nullptr,
				 const char* param2 = nullptr, const char* param3 = nullptr, const char* param4 = nullptr);
// The solid contents at the centre of the entity's root; 0 for what a player owns.
int UTIL_EntityInSolid(CBaseEntity* entity);

struct Matrix3x4;

// --- more entity set-up ----------------------------------------------------------------------
// Traces the entity's box 256 units down: -1 started in solid, 0 nothing below, 1 moved onto the floor.
int UTIL_DropToFloor(CBaseEntity* entity, unsigned int mask);
bool UTIL_PointAtEntity(CBaseEntity* entity, CBaseEntity* target);
// Where the entity will be that many seconds on at its smoothed velocity (a driving player's is
// his vehicle's); false, with the point untouched, without an entity.
bool UTIL_ExtrapolatedPosition(CBaseEntity* entity, float time, Vector* point);
void UTIL_PointAtNamedEntity(CBaseEntity* entity, string_t targetName);
// Precaches a decal (late precaching warned about) and answers its index.
int UTIL_PrecacheDecal(const char* name, bool preload = false);
int UTIL_EntityIndex(const CBaseEntity* entity);
// A null, empty or "0" slot takes the pooled default.
void UTIL_DefaultPooledName(string_t& name, const char* defaultText);

// --- players and clients ---------------------------------------------------------------------
CBasePlayer* UTIL_PlayerByName(const char* name);
// Player 1 of a listen server; a dedicated server has none (with a warning).
CBasePlayer* UTIL_GetListenServerHost();
// The command came from the server console or the host.
bool UTIL_IsCommandIssuedByServerAdmin();
// Ping in milliseconds and packet loss in percent; both 0 without a network channel.
void UTIL_GetPlayerConnectionInfo(int playerIndex, int& ping, int& packetLoss);
bool UTIL_TeamsMatch(const char* teamA, const char* teamB);
float UTIL_GetSimulationInterval();
Vector UTIL_PointInFrontOfPlayer(CBasePlayer* player, float distance);

// --- vectors and text --------------------------------------------------------------------------
void UTIL_SnapDirectionToAxis(Vector& direction, float epsilon = 0.002f);
Vector UTIL_RandomUpwardVector();
void UTIL_ClampVectorChange(Vector& value, const Vector& base, const Vector& limits);
float UTIL_FlatDotToTarget(const Vector& from, const Vector& to, const Vector& facing);
Vector UTIL_InverseRotateScaled(const Matrix3x4& matrix, const Vector& vector, float scale);
// A map entity's direction from its angles and its own yaw and pitch keys (yaw -1 up, -2 down).
void MapEntity_DirectionFromAngles(const QAngle& angles, float yaw, float pitch, Vector& direction);
// The transform of an entity's attachment (or origin and angles); identity without entity.
void MatrixInitFromEntity(Matrix3x4& matrix, CBaseEntity* entity, int attachment = 0);
// The value over "sv_gravity"; 0 when gravity is not positive.
float UTIL_ConvarFloatRatio(float value);
// Formats into one static buffer of 1024 bytes (the next call overwrites it).
const char* UTIL_VarArgs(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Copies up to the separator; answers the text after it, the end without one, null for no text.
const char* UTIL_ParseDelimited(char* output, int outputSize, const char* text, char separator);
void UTIL_StripAfterHash(const char* text, char* output, int outputSize);
// A chat line without its surrounding double quotes, cut in place so that the
// buffer ends at index 127 at the latest (a quoted line keeps 126 characters of
// text, an unquoted one 127). Null for a missing or empty buffer.
char* UTIL_StripChatQuotes(char* text);
// A whole file with a terminating zero (free with UTIL_FreeFile); null when unreadable or too large.
unsigned char* UTIL_LoadFileForMe(const char* path, int* length);
void UTIL_FreeFile(unsigned char* buffer);
void UTIL_ParticleEffect(const Vector& origin, const Vector& direction, unsigned long colour, unsigned long count);
void UTIL_Smoke(const Vector& origin, float scale, float frameRate);
