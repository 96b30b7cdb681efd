/*
 * Declares a seedable source of floats and integers; its protected destructor stops callers
 * deleting it through this type.
 */
#pragma once
#define QV_VERSION_ENGINE_RANDOM "VEngineRandom001"

// The engine's own deterministic random stream.
class IUniformRandomStream
{
public:
	virtual void SetSeed(int seed) = 0;
	virtual float RandomFloat(float low = 0.0f, float high = 1.0f) = 0;
	virtual int RandomInt(int low, int high) = 0;

protected:
	~IUniformRandomStream() = default;
};
