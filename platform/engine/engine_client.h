#pragma once
// The client library's main interface as the engine calls it, by slot, and the
// engine's client services ("VEngineClient012") the client library calls.
#include <cstddef>
#include <cstdint>
#include "brodel1/math/vector.h"

#define QV_VERSION_CLIENT_GAME "VClient011"
#define QV_VERSION_ENGINE_CLIENT "VEngineClient012"

typedef void* (*InterfaceFactoryFn)(const char* name, int* returnCode);

class IMaterialSystem;
class CBitBufferReader;
class CBitBufferWriter;
class ClientClass;
class RecvProxyTable;
struct viewsetup_t;
class CClientSpriteModel;
struct CSaveRestoreData;
struct datadesc_t;
struct fielddesc_t;
struct ScreenFade_t;
struct QAngle;
struct Vector;
struct Matrix3x4;
class PhysicsShape;
class CSentenceData;
struct model_t;

// One line of the engine's notify area.
struct con_nprint_t
{
	int32_t index = 0;
	float time_to_live = 0.0f; // seconds
	float color[3] = {1.0f, 1.0f, 1.0f};
	bool fixed_width_font = false;
};

// The engine's record of a connected player.
struct player_info_t
{
	char name[32] = {};
	int32_t userID = 0;
	// Checksums of the player's own files (the first is the custom sound); 0 for none.
	uint32_t customFiles[4] = {};
	uint8_t filesDownloaded = 0;
	// The player's identity text: what stays the same for him from one connection to the next.
	char guid[33] = {};
	// A player the server runs itself, and a broadcast relay's viewer slot.
	bool fakeplayer = false;
	bool isRelay = false;
};

// The engine's globals record handed to the client library at start-up; the
// engine owns it and moves its clocks before every frame.
struct ClientGlobals
{
	float realtime = 0.0f;
	int32_t framecount = 0;
	float absoluteframetime = 0.0f;
	float curtime = 0.0f;
	float frametime = 0.0f;
	int32_t maxClients = 1;
	int32_t tickcount = 0;
	float interval_per_tick = 0.015f;
	float interpolation_amount = 0.0f;
	// The client's save record of the save or load under way, set by its SaveInit.
	CSaveRestoreData* pSaveData = nullptr;
};

// The stages of one client frame, in the order the engine announces them.
enum FrameStage
{
	FRAME_UNDEFINED = -1,
	FRAME_START,
	FRAME_NET_UPDATE_START,
	FRAME_NET_UPDATE_POSTDATAUPDATE_START,
	FRAME_NET_UPDATE_POSTDATAUPDATE_END,
	FRAME_NET_UPDATE_END,
	FRAME_RENDER_START,
	FRAME_RENDER_END,
};

// Walks the world's leaves a query touches; false ends the walk.
class ISpatialLeafEnumerator
{
public:
	virtual bool EnumerateLeaf(int leaf, intptr_t context) = 0;

protected:
	~ISpatialLeafEnumerator() = default;
};

class ISpatialQuery
{
public:
	virtual int LeafCount() const = 0;
	// Each leaf touching the box, once; false when the walk was ended.
	virtual bool EnumerateLeavesInBox(const Vector& mins, const Vector& maxs, ISpatialLeafEnumerator* enumerator,
									  intptr_t context) = 0;
	// Each leaf the sphere touches, once; false when the walk was ended.
	virtual bool EnumerateLeavesInSphere(const Vector& centre, float radius, ISpatialLeafEnumerator* enumerator,
										 intptr_t context) = 0;
	// Each leaf a box of half-size extents crosses as it moves from start to end.
	virtual bool EnumerateLeavesAlongRay(const Vector& start, const Vector& end, const Vector& extents,
										 ISpatialLeafEnumerator* enumerator, intptr_t context) = 0;

protected:
	~ISpatialQuery() = default;
};

// A rectangle of the screen the engine asks the client to draw.
struct vrect_t
{
	int32_t x = 0;
	int32_t y = 0;
	int32_t width = 0;
	int32_t height = 0;
	vrect_t* pnext = nullptr;
};

class IBaseClientDLL
{
public:
	virtual bool Init(InterfaceFactoryFn engineFactory, InterfaceFactoryFn physicsFactory, ClientGlobals* globals) = 0;
	virtual void Shutdown() = 0;
	virtual void LevelInitPreEntity(const char* mapName) = 0;
	virtual void LevelInitPostEntity() = 0;
	virtual void LevelShutdown() = 0;
	virtual ClientClass* GetAllClasses() = 0;
	virtual int HudVidInit() = 0;
	virtual void HudProcessInput(bool active) = 0;
	virtual void HudUpdate(bool active) = 0;
	virtual void HudReset() = 0;
	virtual void HudText(const char* message) = 0;
	virtual void IN_ActivateMouse() = 0;
	virtual void IN_DeactivateMouse() = 0;
	virtual void IN_Accumulate() = 0;
	// The mouse buttons now held (bit i for button i) as the engine saw them change.
	virtual void IN_MouseSample(int mouseButtons, bool down) = 0;
	virtual void IN_ClearStates() = 0;
	// False for a button the input system does not know; else isDown is its held bit.
	virtual bool IN_IsKeyDown(const char* name, bool& isDown) = 0;
	// 0 when the client took the key, 1 when the engine should handle it.
	virtual int IN_KeyEvent(int eventCode, int keyNumber, const char* currentBinding) = 0;
	virtual void CreateMove(int sequenceNumber, float inputSampleFrameTime, bool active) = 0;
	virtual void ExtraMouseSample(float frameTime, bool active) = 0;
	virtual bool WriteUsercmdDeltaToBuffer(CBitBufferWriter* buffer, int from, int to, bool isNewCommand) = 0;
	virtual void EncodeUserCmdToBuffer(CBitBufferWriter& buffer, int slot) = 0;
	virtual void DecodeUserCmdFromBuffer(CBitBufferReader& buffer, int slot) = 0;
	virtual void View_Render(vrect_t* rect) = 0;
	virtual void RenderView(const viewsetup_t& view, int clearFlags, bool drawViewModel) = 0;
	virtual void View_Fade(ScreenFade_t* fade) = 0;
	virtual void SetCrosshairAngle(const QAngle& angle) = 0;
	virtual void InitSprite(CClientSpriteModel* sprite, const char* loadName) = 0;
	virtual void ShutdownSprite(CClientSpriteModel* sprite) = 0;
	// The bytes the engine allocates for one of the client's sprite records.
	virtual int GetSpriteSize() = 0;
	virtual void VoiceStatus(int entityIndex, int talking) = 0;
	virtual void InstallStringTableCallback(const char* tableName) = 0;
	virtual void FrameStageNotify(FrameStage stage) = 0;
	virtual bool DispatchUserMessage(int messageType, CBitBufferReader& messageData) = 0;
	virtual CSaveRestoreData* SaveInit(int size) = 0;
	virtual void SaveWriteFields(CSaveRestoreData* saveData, const char* name, void* base, datadesc_t* map,
								 fielddesc_t* fields, int fieldCount) = 0;
	virtual void SaveReadFields(CSaveRestoreData* saveData, const char* name, void* base, datadesc_t* map,
								fielddesc_t* fields, int fieldCount) = 0;
	virtual void PreSave(CSaveRestoreData* saveData) = 0;
	virtual void Save(CSaveRestoreData* saveData) = 0;
	virtual void WriteSaveHeaders(CSaveRestoreData* saveData) = 0;
	virtual void ReadRestoreHeaders(CSaveRestoreData* saveData) = 0;
	virtual void Restore(CSaveRestoreData* saveData, bool createPlayers) = 0;
	virtual void DispatchOnRestore() = 0;
	virtual RecvProxyTable* GetStandardRecvProxies() = 0;
	virtual void WriteSaveGameScreenshot(const char* fileName) = 0;
	virtual void EmitSentenceCloseCaption(const char* tokenStream) = 0;
	virtual void EmitCloseCaption(const char* captionName, float duration) = 0;

protected:
	~IBaseClientDLL() = default;
};

#define QV_VERSION_GAME_CLIENT_EXPORTS "GameClientExports001"

// What the engine asks of the client beside its main interface: the game's
// own muting of players' voices.
class IGameClientExports
{
public:
	virtual ~IGameClientExports() = default;
	virtual bool IsPlayerGameVoiceMuted(int playerIndex) = 0;
	virtual void MutePlayerGameVoice(int playerIndex) = 0;
	virtual void UnmutePlayerGameVoice(int playerIndex) = 0;
};

// What the engine tells the client of itself: screen, clocks, console, the
// local player and the states that decide what the client shows.
// One message of the engine's titles file: how it is drawn and its text. The
// fields keep their order; the pointers have the machine's size.
struct client_textmessage_t
{
	int32_t effect; // 0 fade, 1 flicker, 2 scan-out; negative: a text message's destination, negated
	uint8_t r1, g1, b1, a1; // main colour
	uint8_t r2, g2, b2, a2; // the scan-out's highlight colour
	float x, y;             // -1 centres, 0..1 a fraction of the screen, else from the far edge
	float fadein, fadeout, holdtime, fxtime;
	const char* pVGuiSchemeFontName; // null or empty: the HUD's message font
	const char* pName;
	const char* pMessage; // the network records' text buffers are the engine's and writable
};

// What the engine knows of its network channel to the server, per direction, and of the
// packets it keeps (the newest few, by sequence number).
class IConnectionStats
{
public:
	enum
	{
		FLOW_OUTGOING = 0,
		FLOW_INCOMING = 1,
	};
	// The groups a packet's bytes are counted in; TOTAL is the whole packet.
	enum
	{
		GENERIC = 0,
		LOCALPLAYER,
		OTHERPLAYERS,
		ENTITIES,
		SOUNDS,
		EVENTS,
		USERMESSAGES,
		ENTMESSAGES,
		VOICE,
		STRINGTABLE,
		MOVE,
		STRINGCMD,
		OTHER,
		TOTAL,
	};
	virtual int GetSequenceNr(int flow) = 0;
	// How many of the newest packets are kept.
	virtual int GetBufferSize(int flow) = 0;
	// Seconds; loss and choke 0..1; data in bytes and packets per second.
	virtual float GetLatency(int flow) = 0;
	virtual float GetAvgLoss(int flow) = 0;
	virtual float GetAvgChoke(int flow) = 0;
	virtual float GetAvgData(int flow) = 0;
	virtual float GetAvgPackets(int flow) = 0;
	// A download under way: false, and 0 of 0, when there is none.
	virtual bool GetStreamProgress(int flow, int* received, int* total) = 0;
	virtual bool IsValidPacket(int flow, int sequence) = 0;
	virtual float GetPacketTime(int flow, int sequence) = 0;
	// 0 for a packet no longer (or not yet) kept.
	virtual int GetPacketBytes(int flow, int sequence, int group) = 0;

protected:
	~IConnectionStats() = default;
};

struct WorldSurfaceInfo; // platform/engine/world_surfaces.h

class IEngineClient
{
public:
	// The material system the engine draws with from now on: a stub for the frames "mat_stub" measures,
	// then the real one again.
	virtual void Mat_Stub(IMaterialSystem* /*materials*/) {}
	// The faces of the world model that reach into the sphere, at most max of them (visible ones
	// only when asked); answers how many it wrote.
	virtual int GetIntersectingSurfaces(const Vector& centre, float radius, bool onlyVisible, WorldSurfaceInfo* out,
										int max)
	{
		return 0;
	}
	virtual void GetScreenSize(int& wide, int& tall) = 0;
	// The engine's clock, in seconds.
	virtual float Time() = 0;
	// When the last packet from the server arrived, on the engine's clock.
	virtual float GetLastTimeStamp() = 0;
	// The entity index of the player this client plays.
	virtual int GetLocalPlayer() = 0;
	virtual int GetMaxClients() = 0;
	// "maps/NAME.bsp" of the running level, "" outside one.
	virtual const char* GetLevelName() = 0;
	// The running level's entity text, "" outside one.
	virtual const char* GetMapEntitiesString() = 0;
	// Whether the level is being edited rather than played.
	virtual bool IsInEditMode() = 0;

	// Queues a console line as if typed at this client's console.
	virtual void ClientCmd(const char* text) = 0;
	// Sends a command line to the server as this client's own (reliable: resent until it arrives).
	virtual void ServerCmd(const char* text, bool reliable = true) = 0;
	// Connected to a server; in game once the level's entities arrived.
	virtual bool IsConnected() = 0;
	virtual bool IsInGame() = 0;
	// The arguments of the console command being run.
	virtual int Cmd_Argc() = 0;
	virtual const char* Cmd_Argv(int index) = 0;

	virtual bool IsPaused() = 0;
	// Whether the developer console is showing over the game (it then takes the keys).
	virtual bool Con_IsVisible() = 0;
	virtual bool IsDrawingLoadingImage() = 0;
	virtual bool IsTakingScreenshot() = 0;
	virtual bool IsPlayingDemo() = 0;
	// Whether this client watches a broadcast relay's stream rather than plays.
	virtual bool IsBroadcastRelay() = 0;
	// Whether the running level is the backdrop of a menu rather than a level to play.
	virtual bool IsLevelMenuBackground() = 0;
	// The engine's text message of that name (as "GAMETITLE"), null when it has none.
	// The six "__NETMESSAGE__" records are filled in place by the client.
	virtual client_textmessage_t* TextMessageGet(const char* name) = 0;
	// The name of the key bound to the command (as "+use"), null when no key is.
	virtual const char* Key_LookupBinding(const char* binding) = 0;
	// The user interface's language (as "english"), cut to the buffer.
	virtual void GetUILanguage(char* dest, int destLen) = 0;
	// The graphics hardware's support level (70 and above for the newer effects).
	virtual int GetGraphicsSupportLevel() = 0;
	// The engine's own per-frame work that the client runs inside its render start.
	virtual void RunFrameEvents() = 0;

	// The view the player looks along; the input system reads and writes it every command.
	virtual void GetViewAngles(QAngle& angles) = 0;
	virtual void SetViewAngles(const QAngle& angles) = 0;
	// A key event the client raises for a mouse or joystick button: it goes through
	// the engine's key handling (the client's key event, then the key's binding).
	virtual void Key_Event(int keyCode, bool down) = 0;
	// Whether the engine's own game menu is up over the game.
	virtual bool IsGameMenuVisible() = 0;
	// Prints a formatted line in the engine's numbered notify area, at that line.
	virtual void Con_NPrintf(int line, const char* format, ...) = 0;
	// The same with the line's lifetime, colour and font.
	virtual void Con_NXPrintf(const con_nprint_t* info, const char* format, ...) = 0;
	// What the engine knows of the player at an entity index; false for an empty slot.
	virtual bool QueryPlayerInfo(int entityIndex, player_info_t* info) = 0;
	// The folder of the running game, null before the engine knows it.
	virtual const char* GetGameDirectory() = 0;
	// Memory for the client's share of a saved game, zero-filled; the engine frees
	// it with the save data it belongs to (or SaveFreeMemory does).
	virtual void* SaveAllocMemory(size_t count, size_t size) = 0;
	virtual void SaveFreeMemory(void* memory) = 0;
	// The light's colour at a point, each channel 0..1 when clamped.
	virtual void GetLightForPoint(const Vector& position, bool clamp, float* rgb) = 0;
	// The lighting at a point, as a surface facing the normal (none: from every side)
	// receives it; sixSamples, when given, gets the light arriving along +x, -x, +y,
	// -y, +z and -z.
	virtual void LightingAtPoint(const Vector& point, const Vector* normal, bool clamp, float* rgb,
								 Vector* sixSamples) = 0;
	// The lighting and the base colour (three channels each, 0..1) of the world surface the line
	// from start to end meets.
	virtual void TraceLineMaterialAndLighting(const Vector&, const Vector&, float* lighting, float* baseColour)
	{
		for (int i = 0; i < 3; ++i)
			lighting[i] = baseColour[i] = 1.0f;
	}
	// The level's ambient light (0..1 each).
	virtual void GetAmbientLightColor(Vector& colour) { colour.x = colour.y = colour.z = 0.1f; }
	// The dynamic lights' colour at a point for a surface facing normal (linear, 0..1 each).
	virtual void ComputeDynamicLighting(const Vector&, const Vector*, Vector& colour) { colour.x = colour.y = colour.z = 0.0f; }
	// The current brightness of a light style (1 for a steady light).
	virtual float LightStyleValue(int) { return 1.0f; }
	// A linear colour (three floats) as the screen shows it.
	virtual void LinearToGamma(const float* linear, float* gamma)
	{
		for (int i = 0; i < 3; ++i)
			gamma[i] = linear[i];
	}
	// The map's game lumps by four-character id: version (-1 without the lump), size in bytes, and
	// its bytes copied into buffer (false when the lump is missing or larger than size).
	virtual int GetGameLumpVersion(int) { return -1; }
	virtual int GetGameLumpSize(int) { return 0; }
	virtual bool LoadGameLump(int, void*, int) { return false; }
	// A model by file name, loaded when new (prop: a model placed by the map itself); null when it
	// cannot be had.
	virtual const model_t* LoadModel(const char*, bool) { return nullptr; }
	// Whether a world box may be seen from the view's cluster (its potentially visible set).
	virtual bool IsBoxInViewCluster(const Vector& mins, const Vector& maxs) = 0;
	// Whether a world box lies wholly outside the view's frustum.
	virtual bool CullBox(const Vector& mins, const Vector& maxs) = 0;
	// The index of a sentence of the engine's sentence list, -1 for a name it lacks.
	virtual int SentenceIndexFromName(const char* name) = 0;
	// Draws a collision model's edges at a transform, for debugging (material may be null).
	virtual void DebugDrawPhysCollide(const PhysicsShape* collide, const char* material, const Matrix3x4& transform,
									  const uint8_t* rgba) = 0;
	// The occlusion system's limits: the largest area an occludee may cover, the smallest an occluder must.
	virtual void SetOcclusionParameters(float maxOccludeeArea, float minOccluderArea) = 0;
	// Switches one of the map's occluders on or off.
	virtual void ActivateOccluder(int occluderIndex, bool active) = 0;
	// The screen widths between which props fade out by the level's setting.
	virtual void SetLevelScreenFadeRange(float minWidth, float maxWidth) = 0;
	// The word and phoneme timing the sound system keeps with an audio source (a voice source
	// of a mouth record); null when the audio has none.
	virtual CSentenceData* GetSentence(const void* audioSource) = 0;
	// The audio's length in seconds, 0 when unknown.
	virtual float GetSentenceLength(const void* audioSource) = 0;
	// The channel to the server; null when not connected.
	virtual IConnectionStats* GetNetChannelInfo() = 0;

	// The world's leaves: the tree query walks those a shape touches.
	virtual ISpatialQuery* GetBSPTreeQuery() = 0;
	// The area the leaves lie in.
	virtual int GetLeavesArea(const int* leaves, int count) = 0;
	// Whether a world box can be seen through the view's frustum of one area (false: not seen).
	virtual bool DoesBoxTouchAreaFrustum(const Vector& mins, const Vector& maxs, int area) = 0;
	// Whether a world box of a studio model is hidden behind the map's occluders (true: not drawn).
	virtual bool IsOccluded(const Vector& mins, const Vector& maxs) = 0;
	// The view renderer's frame: begun, its 3-D part ended, its 3-D scene complete; a service
	// step the engine runs between passes; the view as the client mode left it; the final main
	// view's origin and angles.
	virtual void ViewFrameBegin() = 0;
	virtual void View3DFrameEnd() = 0;
	virtual void View3DSceneComplete() = 0;
	virtual void ViewServiceStep() = 0;
	virtual void ViewOverridden(const Vector& origin, const QAngle& angles, float fov) = 0;
	virtual void SetMainView(const Vector& origin, const QAngle& angles) = 0;
	// Width over height of the screen.
	virtual float GetScreenAspectRatio() = 0;
	// The engine's current time (the one the client's frame runs at).
	virtual float GetCurrentTime() { return Time(); }

protected:
	~IEngineClient() = default;
};
