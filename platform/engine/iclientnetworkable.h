#pragma once
// How the engine sees a client entity: one object with four faces. The
// unknown face hands out the others; the networkable face takes network
// updates; the renderable face is what the leaf system and renderer hold; the
// thinkable face is what the think list holds.
#include "platform/engine/ihandleentity.h"

class C_BaseEntity;
class ClientClass;
class CBitBufferReader;
class ICollideable;
class IClientEntity;
struct Matrix3x4;
class IClientNetworkable;
class IClientRenderable;
class IClientThinkable;
class CMouthInfo;
struct Vector;
struct model_t;
struct QAngle;

enum DataUpdateKind
{
	UPDATE_KIND_CREATED = 0,
	UPDATE_KIND_CHANGED = 1,
};

enum TransmitChange
{
	TRANSMIT_CHANGE_START = 0, // the server starts sending the entity
	TRANSMIT_CHANGE_END = 1,   // the server stops sending it
};

class IClientUnknown : public IHandleEntity
{
public:
	virtual ICollideable* GetCollideable() = 0;
	virtual IClientNetworkable* GetClientNetworkable() = 0;
	virtual IClientRenderable* GetClientRenderable() = 0;
	virtual IClientEntity* GetIClientEntity() = 0;
	virtual C_BaseEntity* GetBaseEntity() = 0;
	virtual IClientThinkable* GetClientThinkable() = 0;
};

class IClientNetworkable
{
public:
	virtual IClientUnknown* GetIClientUnknown() = 0;
	// Destroys the object.
	virtual void Release() = 0;
	virtual ClientClass* GetClientClass() = 0;
	virtual void NotifyShouldTransmit(TransmitChange state) = 0;
	virtual void OnPreDataChanged(DataUpdateKind updateType) = 0;
	// After a whole packet: the entity was created, or its data changed.
	virtual void OnDataChanged(DataUpdateKind updateType) = 0;
	// Around the engine's copy of a packet's values into the object.
	virtual void PreDataUpdate(DataUpdateKind updateType) = 0;
	virtual void PostDataUpdate(DataUpdateKind updateType) = 0;
	virtual bool IsDormant() = 0;
	virtual int entindex() const = 0;
	virtual void ReceiveMessage(int classID, CBitBufferReader& message) = 0;
	// Where the receive table's offsets start.
	virtual void* GetDataTableBasePtr() = 0;

protected:
	~IClientNetworkable() = default;
};

// Told when its entity enters or leaves the potentially visible set.
class IPVSNotifier
{
public:
	virtual void NotifyPVSStatus(bool inPVS) = 0;

protected:
	~IPVSNotifier() = default;
};

// How a renderable's shadow is cast.
enum ShadowKind
{
	SHADOW_CAST_NONE = 0,
	SHADOW_CAST_BLOBBY = 1,
	SHADOW_CAST_RENDER_TO_TEXTURE = 2,
	SHADOW_CAST_RENDER_TO_TEXTURE_DYNAMIC = 3,
};

class IClientRenderable;
// The render bounds placed by the render origin and angles (the client's leaf system).
void RenderBoundsToWorld(IClientRenderable* renderable, Vector& mins, Vector& maxs);

class IClientRenderable
{
public:
	virtual IClientUnknown* GetIClientUnknown() = 0;
	virtual const Vector& GetRenderOrigin() = 0;
	virtual const QAngle& GetRenderAngles() = 0;
	virtual bool ShouldDraw() = 0;
	// Null when the entity wants no notices.
	virtual IPVSNotifier* GetVisibilityNotifier() = 0;
	// The leaf system's handle of this renderable.
	virtual unsigned short& RenderHandle() = 0;
	// Hands the renderable to the model renderer; what that returned, 0 when nothing was drawn.
	virtual int DrawModel(int flags) = 0;
	// Bone-to-world matrices of the bones the mask asks for; false when there are none to give.
	virtual bool SetupBones(Matrix3x4* boneToWorld, int maxBones, int boneMask, float currentTime) = 0;
	// Whether it is drawn blended: the leaf system sorts it among the translucent renderables.
	virtual bool IsTransparent() = 0;
	// The frame's blend (0..255) from the render effect, kept for GetFxBlend.
	virtual void ComputeFxBlend() = 0;
	virtual int GetFxBlend() = 0;
	// The box the drawing fills, around the render origin in the render angles' frame.
	virtual void GetRenderBounds(Vector& mins, Vector& maxs) = 0;
	// Called by the model renderer while drawing: the face's values for this frame,
	// handed back through the renderer's SetFlexWeights. Nothing for a model without a face.
	virtual void ComputeFlexWeights() {}
	// What the leaf system and the scene passes ask besides: the model drawn (null for none),
	// whether its level of detail lets it draw in this view, its box in the world (defined by the
	// client: the render bounds placed by the render origin and angles), whether it takes
	// projected textures of those shadow flags, its tint (0..1 each) and whether it samples the
	// frame buffer while drawn.
	virtual const model_t* GetModel() const { return nullptr; }
	virtual bool PassesLODTest() { return true; }
	// Inline, so that the interface has no key function and every library that names it has its type
	// information (a sanitizer build checks calls through it).
	virtual void GetRenderBoundsWorldspace(Vector& mins, Vector& maxs) { RenderBoundsToWorld(this, mins, maxs); }
	// The box the shadow manager casts from; an entity marks itself while it answers.
	virtual void GetShadowRenderBounds(Vector& mins, Vector& maxs, ShadowKind /*type*/) { GetRenderBounds(mins, maxs); }
	virtual bool ShouldReceiveProjectedTextures(int /*flags*/) { return false; }
	virtual void GetColorModulation(float* color) const { color[0] = color[1] = color[2] = 1.0f; }
	virtual bool UsesFrameBufferTexture() { return false; }

protected:
	~IClientRenderable() = default;
};

class IClientThinkable
{
public:
	virtual IClientUnknown* GetIClientUnknown() = 0;
	virtual void ClientThink() = 0;
	// The think list's entry of this object, 0xFFFF for none.
	virtual unsigned short GetThinkHandle() = 0;
	virtual void SetThinkHandle(unsigned short think) = 0;
	virtual void Release() = 0;

protected:
	~IClientThinkable() = default;
};

// What the sound system asks of an entity while it places one of the entity's sounds:
// each output is filled only when given.
struct SoundSpatialization
{
	enum Kind
	{
		KIND_START = 0,   // the sound is being started
		KIND_UPDATE = 1,  // a playing sound is moved along
		KIND_VOICE = 2    // a voice the entity speaks: it comes from the mouth
	};
	int kind = KIND_START;
	Vector* origin = nullptr;
	QAngle* angles = nullptr;
	float* radius = nullptr;
};

class IClientEntity : public IClientUnknown,
					  public IClientRenderable,
					  public IClientNetworkable,
					  public IClientThinkable
{
public:
	virtual const Vector& GetAbsOrigin() const = 0;
	virtual const QAngle& GetAbsAngles() const = 0;
	// The record the sound system fills with the voices the entity speaks; null for an entity without a mouth.
	virtual CMouthInfo* GetMouth() { return nullptr; }
	// Where the entity's sound comes from; false when the entity cannot place one now.
	virtual bool GetSoundSpatialization(SoundSpatialization& info) = 0;
};
