#pragma once
// The engine's material system, "VMaterialSystem076", as the client library
// calls it: materials found by name and kept alive by reference counts.

#define MATERIAL_SYSTEM_INTERFACE_VERSION "VMaterialSystem076"
#define MATERIALSYSTEM_HARDWARECONFIG_INTERFACE_VERSION "MaterialSystemHardwareConfig012"
#define MATERIAL_SYSTEM_STUB_INTERFACE_VERSION "VMaterialSystemStub001"

#define TEXTURE_GROUP_CLIENT_EFFECTS "ClientEffect textures"
#define TEXTURE_GROUP_PRECACHED "Precached"

class IMaterial
{
public:
	virtual const char* GetName() const = 0;
	// The material a failed lookup answers; drawing with it shows the fault.
	virtual bool IsErrorMaterial() const = 0;
	virtual void IncrementReferenceCount() = 0;
	virtual void DecrementReferenceCount() = 0;

protected:
	~IMaterial() = default;
};

// What the graphics hardware can do. The client binds it at start-up and asks
// it nothing so far.
// Stand-in: waits for ViewDrawScene.
class IMaterialSystemHardwareConfig
{
protected:
	~IMaterialSystemHardwareConfig() = default;
};

class IMaterialSystem
{
public:
	// A further interface of the material system by version, or null.
	virtual void* QueryInterface(const char* version) = 0;
	// Never null: a material that cannot be found is the error material
	// (reported when complain is set).
	virtual IMaterial* FindMaterial(const char* name, const char* textureGroup, bool complain = true) = 0;
	// Loads every material in use now, so that none loads in the middle of play.
	virtual void CacheUsedMaterials() = 0;

protected:
	~IMaterialSystem() = default;
};
