/*
 * Defines a null global mesh and a Load that always reports none.
 */
#include "server/ai_navigation/nav_mesh.h"

CNavMesh* TheNavMesh = nullptr;

bool CNavMesh::Load() { return false; }
void CNavMesh::Update() {}
