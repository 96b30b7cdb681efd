#pragma once
// The navigation mesh of the level.
class CNavMesh
{
public:
	virtual ~CNavMesh() = default;
	// Reads the current map's mesh file; false when there is none.
	virtual bool Load();
	virtual void Update();
};

extern CNavMesh* TheNavMesh;
