/*
 * Reports an element count; the protected destructor keeps ownership from callers.
 */
#pragma once
#define INTERFACEVERSION_SPATIALPARTITION "SpatialPartition001"

class ISpatialPartition
{
public:
	virtual int ElementCount() const = 0;

protected:
	~ISpatialPartition() = default;
};
